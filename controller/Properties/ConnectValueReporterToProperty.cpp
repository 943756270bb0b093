#include "controller/Properties/ConnectValueReporterToProperty.h"

namespace Util::PropertyBinding_detail {

ReporterBinding::ReporterBinding() : Controller::ValueReporter<int>("ValueReporter") {}

ReporterBinding::~ReporterBinding() = default;

Connectable<const int&>& ReporterBinding::GetValueChangedSignal()
{
    return m_valueChanged;
}

int ReporterBinding::GetValue() const
{
    return 42;
}

} // namespace Util::PropertyBinding_detail
