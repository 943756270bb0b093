#include "platform/messages/ErrorMessageBox.h"

#include <cstdio>
#include <mutex>

namespace Platform::MessageBox {
namespace {

std::mutex g_mutex;
Presenter g_presenter;

void WriteLine(std::string_view caption, std::string_view text) noexcept
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

} // namespace

void ShowError(std::string_view caption, std::string_view text) noexcept
{
    try {
        Presenter presenter;
        {
            std::lock_guard lock(g_mutex);
            presenter = g_presenter;
        }
        // Called outside the lock: a box is modal and may run for as long as the user leaves it open.
        if (presenter) {
            presenter(caption, text);
            return;
        }
    } catch (...) {
    }
    WriteLine(caption, text);
}

Presenter SetPresenter(Presenter presenter)
{
    std::lock_guard lock(g_mutex);
    Presenter previous = std::move(g_presenter);
    g_presenter = std::move(presenter);
    return previous;
}

} // namespace Platform::MessageBox
