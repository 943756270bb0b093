#pragma once

// The lock-free single-producer single-consumer queue, made visible to ThreadSanitizer: GCC has
// no __has_feature, so the library's own happens-before annotations around its fences are
// switched on here, and GCC's warning about fences under -fsanitize=thread is silenced for it.
// Include this header instead of the library's.

#if defined(__SANITIZE_THREAD__) && !defined(AE_TSAN_ANNOTATE_RELEASE)
extern "C" void AnnotateHappensBefore(const char*, int, void*);
extern "C" void AnnotateHappensAfter(const char*, int, void*);
namespace moodycamel {
inline int ae_tsan_global;
}
#define AE_TSAN_ANNOTATE_RELEASE()                                                                           \
    AnnotateHappensBefore(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#define AE_TSAN_ANNOTATE_ACQUIRE()                                                                           \
    AnnotateHappensAfter(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#endif

#pragma GCC diagnostic push
#if defined(__SANITIZE_THREAD__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include <readerwriterqueue/readerwriterqueue.h>
#pragma GCC diagnostic pop
