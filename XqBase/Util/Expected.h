#pragma once

#include <boost/outcome/basic_result.hpp>
#include <boost/outcome/policy/throw_bad_result_access.hpp>

namespace XqCore {

// The result of a fallible operation: a value of T or an error E (a Util::Error class). Reading
// the value of a failed result throws boost::outcome_v2::bad_result_access_with<E>; asking a
// successful result for its error throws bad_result_access ("no error").
template <class T, class E>
class expected
    : public boost::outcome_v2::basic_result<T, E,
                                             boost::outcome_v2::policy::throw_bad_result_access<E, void>> {
    using Base =
        boost::outcome_v2::basic_result<T, E, boost::outcome_v2::policy::throw_bad_result_access<E, void>>;

public:
    using Base::Base;
    expected(const Base& other) : Base(other) {}
    expected(Base&& other) : Base(std::move(other)) {}
};

} // namespace XqCore

namespace XqCore {
// The success value of an expected<void, E>.
inline auto success()
{
    return boost::outcome_v2::success();
}
} // namespace XqCore
