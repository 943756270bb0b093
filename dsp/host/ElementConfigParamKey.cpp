/*
 * Joins the four parts first and replaces slashes afterwards, so module Verb with the Float
 * parameter Wet/Dry gives Params.Verb.Float.Wet-Dry.
 */
#include "dsp/host/ElementConfigParamKey.h"

#include <algorithm>

namespace DSP {

using XqCore::Private::String;

String MakeElementConfigParamKey(const String& moduleName, const String& typeWord, const String& paramName)
{
    std::string key =
        String("%1.%2.%3.%4").Arg(String("Params")).Arg(moduleName).Arg(typeWord).Arg(paramName).StdString();
    std::replace(key.begin(), key.end(), '/', '-');
    std::replace(key.begin(), key.end(), '\\', '-');
    return String(std::move(key));
}

} // namespace DSP
