#include <dlfcn.h>

// Leaks the leak checker is told to ignore in every test program: each is a library's own block
// that it never frees, or its own work that it drops unrun, and that our code cannot reach.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // fontconfig 2.14 loses a character set while it parses its configuration files (once per
    // process, on the first font look-up).
    // The software GL driver now and then drops one 36-byte X reply or error that it asked for
    // (an OpenGL test in about one run in eight, with and without our renderer's own connection);
    // the driver has no frame pointers, so the stack stops in the X connection library.
    return "leak:libfontconfig.so\n"
           "leak:libxcb.so\n"
           // The HTTP client library's last steps of a request run on its own thread pool after it
           // has handed over the answer or the failure, and nothing tells when they have run: it
           // closes the response body it made, then marks the body complete. A process that ends
           // (under load) before the pool ran them has the pool drop them unrun, with the body,
           // the response and their tasks. Each line names the function that makes one step as the
           // library's symbol table spells it, the only frame of the library's that the report
           // shows (it keeps no frame pointers); our own frames are named from their debug lines,
           // without the class, so a step of ours lost that way is still reported
           // (analytics/tests/HttpClientLeakCheckTests.cpp).
           "leak:Concurrency::streams::details::streambuf_state_manager<unsigned char>::close\n"
           "leak:pplx::task<unsigned char>::_ThenImpl<void, std::function<void (pplx::task<void>)>&>\n";
}

// What the thread checker is told to ignore in every test program: the software GL driver, its
// EGL layer and the X connection library it drives from its threads are not instrumented, so their
// own locking (futexes the checker cannot see) reads as races on the memory they share and as
// misuse of the mutexes they make, take and destroy.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions()
{
    // The ONNX runtime hands its own blocks and graphs between its worker threads with atomics
    // compiled without the checker, so the calls it makes into the checker (memcmp over a graph
    // another thread built, a block freed on another thread than the one that made it) read as
    // races. Only the calls made from inside it are ignored: its locks order nothing of ours, and
    // our code that it runs on its threads (a run's callback) is still checked.
    return "called_from_lib:libonnxruntime.so\n"
           // The HTTP client library drops its blocks' last references with atomics compiled
           // without the checker, so its free of a block (or destruction of a lock or condition
           // variable in it) reads as racing with an earlier use on another thread. Its calls
           // cannot be ignored as the runtime's are, since its locks hand our requests to its
           // threads. Each line names a function of the library's in which it does so; except where
           // said, none is one that our scheduler or our continuations run under, so a race in
           // either is still reported, on the library's threads and on ours
           // (analytics/tests/HttpClientThreadRaceTests.cpp). The stack on the library's side stops
           // at the first of its frames (it keeps no frame pointers).
           // Our one call that starts a request, which calls the library and nothing else of ours:
           // inside it the library copies a header that one of its threads stored, from a
           // function without a symbol. (A stage of ours in the client's pipeline would run under
           // it too; the sender adds none.) The report's top frame is the checker's own memcpy and
           // the library's frame under it has no name, only the module that our scheduler's
           // stacks hold too, so nothing narrower singles it out.
           "race:Analytics::StartHttpRequest\n"
           // A request's connection state, freed when the connection ends.
           "race:web::http::client::details::asio_context::~asio_context\n"
           // The request queued for sending, freed once handed to a connection.
           "race:web::http::client::details::_http_client_communicator::async_send_request\n"
           // A request (with the cancellation token it holds), a response, a request's task and
           // the event that completes it, freed with their last reference.
           "race:std::_Sp_counted_ptr_inplace<web::http::details::_http_request,\n"
           "race:std::_Sp_counted_ptr_inplace<web::http::details::_http_response,\n"
           "race:std::_Sp_counted_ptr_inplace<pplx::details::_Task_impl<web::http::http_response>,\n"
           "race:std::_Sp_counted_ptr_inplace<pplx::details::_Task_completion_event_impl<web::http::http_response>,\n"
           // The redirect step the library chains after every request, and a message's completion
           // and the continuations it runs inline, freed once they ran.
           "race:web::http::client::details::http_redirect_follower\n"
           // The step that hands a request's task the redirect step's result, freed once it ran.
           "race:pplx::details::_Task_impl_base::_AsyncInit<web::http::http_response, web::http::http_response>(*>::~_ContinuationTaskHandle\n"
           "race:web::http::details::http_msg_base::_complete\n"
           "race:web::http::inline_continuation::~inline_continuation\n"
           // A response body's buffer, freed when the library closes it, and the step that joins
           // the close of its two ends, freed by whichever of the library's threads ends it.
           "race:Concurrency::streams::details::streambuf_state_manager<unsigned char>::close\n"
           "race:pplx::details::_WhenAllImpl<void, pplx::task<void>*>::_Perform\n"
           // A task's own lock and condition variable, destroyed with the task after another
           // thread finished it.
           "race:pplx::details::_Task_impl_base::~_Task_impl_base\n"
           // The library's step that hands a task's continuation on, which frees the task once a
           // failure or a cancellation has passed through it. Our scheduler runs under it only
           // where a task of ours ends on our thread and hands on a continuation chained to it;
           // the sender chains none (one continuation a request). The report's top frame is the
           // checker's own operator delete, and our scheduler's stack holds a copy of this step
           // under the same name, so nothing narrower singles it out.
           "race:pplx::details::_Task_impl_base::_RunContinuation\n"
           // A failed task's exception, freed by the library's thread that drops its last
           // reference after our continuation read it.
           "race:pplx::details::_ExceptionHolder\n"
           // The sound server's client library recycles its buffers through process-wide free
           // lists of atomics compiled without the checker, so two connections on two threads of
           // ours (each with its own main loop) read as racing in its copies into a block the
           // other had. Only its own calls are ignored: it runs none of our code on another thread.
           "called_from_lib:libpulsecommon\n"
           "called_from_lib:libpulse.so\n"
           // The software GL driver and its EGL and GLX layers: only their own calls into the
           // checker are ignored (they call none of our code).
           "called_from_lib:swrast_dri.so\n"
           "called_from_lib:libEGL_mesa.so\n"
           "called_from_lib:libGLX_mesa.so\n"
           // The X connection library, which the driver drives from its threads: its own calls
           // cannot be ignored (the checker then sees it unlock mutexes it never saw locked), so
           // every report with one of its frames is. It calls none of our code, but a race of ours
           // on a buffer we hand it would be hidden too.
           "mutex:libxcb.so.1\n"
           "race:libxcb.so.1\n"
           "deadlock:libxcb.so.1\n";
}

namespace {

// pixman makes its implementation tables while it loads and never frees them. A test that loads
// the plug-in module and unloads it before the core has started (as a host reading only the
// factory does) would unload pixman with it and leave the tables behind; the core keeps pixman
// loaded only once it has started. Held here for the whole test program, so every load shares one.
[[maybe_unused]] void* const g_pixman = dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_NODELETE);

} // namespace
