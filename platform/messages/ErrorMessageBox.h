#pragma once

#include <functional>
#include <string_view>

// Modal error boxes. Until the windowing layer presents them, a box is one line on standard error
// ("caption: text"). The windowing layer (and tests) install a presenter that replaces that line.
// Any thread; the presenter is called on the calling thread and may block until the box closes.
namespace Platform::MessageBox {

using Presenter = std::function<void(std::string_view caption, std::string_view text)>;

// Never throws: a presenter that throws falls back to the standard-error line.
void ShowError(std::string_view caption, std::string_view text) noexcept;

// Replaces the presenter (an empty one restores the standard-error line); returns the previous one.
Presenter SetPresenter(Presenter presenter);

} // namespace Platform::MessageBox
