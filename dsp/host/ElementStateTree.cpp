/*
 * Builds the state dictionary straight from a live element, without an intermediate record. The
 * four public functions share one tree builder, and a single flag chooses between current UI-side
 * values and defaults for both the parameters and the extra bytes.
 */
#include "dsp/host/ElementStateTree.h"

#include "dsp/host/detail/ElementSaveSupport.h"

namespace DSP {

using XqCore::Private::String;

namespace {

// A parameter that is neither bool nor enumeration is taken to be a float without a null check, so
// the argument has to be one of these three.
Util::DictionaryValue ToTreeValue(const ElementParamVariant& param, bool defaults)
{
    if (const ElementParam<bool>* b = param.AsBool())
        return Util::DictionaryValue(defaults ? b->GetDefault() : b->GetValue(UIThread));
    // The cast selects the dictionary's unsigned kind, the one ElementParamData reads back as an
    // enumeration index.
    if (const ElementParamEnum* e = param.AsEnum())
        return Util::DictionaryValue(
            static_cast<std::uint32_t>(defaults ? e->GetDefault() : e->GetValue(UIThread)));
    const ElementParam<float>* f = param.AsFloat();
    return Util::DictionaryValue(defaults ? f->GetDefault() : f->GetValue(UIThread));
}

Util::Dictionary WriteTree(const Element& element, bool defaults)
{
    Util::Dictionary tree;
    tree[String(kElementNameKey)] = Util::DictionaryValue(element.GetName());
    tree[String(kParamVersionKey)] =
        Util::DictionaryValue(static_cast<std::uint32_t>(element.GetParamVersion()));
    for (const auto& [name, param] : element.GetParams()) {
        if (detail::StorageKindOf(param) == ParamStorageKind::Param)
            tree[name] = ToTreeValue(param, defaults);
    }
    // The size and the write below follow the same flag, because the default bytes may differ in
    // length from the current ones.
    const std::uint32_t size =
        defaults ? detail::DefaultExtraBytesSize(element) : detail::ExtraBytesSize(element);
    if (size != 0) {
        Util::DictionaryData bytes(size, 0);
        if (defaults)
            detail::WriteDefaultExtraBytes(element, bytes);
        else
            detail::WriteExtraBytes(element, bytes);
        tree[String(kExtraBytesKey)] = Util::DictionaryValue(std::move(bytes));
    }
    return tree;
}

} // namespace

Util::Dictionary WriteElementStateTree(const Element& element)
{
    return WriteTree(element, false);
}

Util::Dictionary WriteElementDefaultStateTree(const Element& element)
{
    return WriteTree(element, true);
}

void WriteElementStateTree(const Element& element, Util::DictionaryWriter& writer)
{
    Util::WriteDictionary(WriteTree(element, false), writer);
}

void WriteElementDefaultStateTree(const Element& element, Util::DictionaryWriter& writer)
{
    Util::WriteDictionary(WriteTree(element, true), writer);
}

} // namespace DSP
