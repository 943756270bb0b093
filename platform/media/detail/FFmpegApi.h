/*
 * Turns one list of FFmpeg function names into a table of typed pointers, so that code can call
 * the libraries through addresses found at run time and not through symbols the linker has to
 * resolve. The list is a macro that applies whatever macro it is handed to each name in turn, and
 * FFmpegApi hands it one that declares a pointer. The list macro stays defined after the struct,
 * so a source that includes this header can walk the same names and stay in step with the members.
 * Callers get the table from LoadApi and check it for null before calling through it.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <string>

namespace XqPlatform::Media::detail {

// Every FFmpeg function the layer calls: the headers give their types, the loader their addresses.
#define XQ_FFMPEG_FUNCTIONS(F)                                                                               \
    F(av_log_set_level)                                                                                      \
    F(av_strerror)                                                                                           \
    F(av_match_list)                                                                                         \
    F(av_rescale_q)                                                                                          \
    F(av_dict_set)                                                                                           \
    F(av_dict_free)                                                                                          \
    F(av_frame_alloc)                                                                                        \
    F(av_frame_free)                                                                                         \
    F(av_frame_unref)                                                                                        \
    F(av_frame_get_buffer)                                                                                   \
    F(av_frame_make_writable)                                                                                \
    F(av_channel_layout_default)                                                                             \
    F(av_channel_layout_check)                                                                               \
    F(av_channel_layout_copy)                                                                                \
    F(av_channel_layout_compare)                                                                             \
    F(av_channel_layout_uninit)                                                                              \
    F(swr_alloc_set_opts2)                                                                                   \
    F(swr_init)                                                                                              \
    F(swr_free)                                                                                              \
    F(swr_get_out_samples)                                                                                   \
    F(swr_convert)                                                                                           \
    F(av_packet_alloc)                                                                                       \
    F(av_packet_free)                                                                                        \
    F(av_packet_unref)                                                                                       \
    F(av_packet_rescale_ts)                                                                                  \
    F(avcodec_find_encoder)                                                                                  \
    F(avcodec_alloc_context3)                                                                                \
    F(avcodec_free_context)                                                                                  \
    F(avcodec_parameters_to_context)                                                                         \
    F(avcodec_parameters_from_context)                                                                       \
    F(avcodec_open2)                                                                                         \
    F(avcodec_send_packet)                                                                                   \
    F(avcodec_receive_frame)                                                                                 \
    F(avcodec_send_frame)                                                                                    \
    F(avcodec_receive_packet)                                                                                \
    F(av_probe_input_format3)                                                                                \
    F(avformat_open_input)                                                                                   \
    F(avformat_find_stream_info)                                                                             \
    F(av_find_best_stream)                                                                                   \
    F(av_read_frame)                                                                                         \
    F(avformat_close_input)                                                                                  \
    F(avformat_alloc_output_context2)                                                                        \
    F(avformat_new_stream)                                                                                   \
    F(avformat_write_header)                                                                                 \
    F(av_interleaved_write_frame)                                                                            \
    F(av_write_trailer)                                                                                      \
    F(avformat_free_context)                                                                                 \
    F(avio_open2)                                                                                            \
    F(avio_closep)

// Each member bears the name of the function it points to, so a call reads like the plain FFmpeg
// call with the table in front: api->av_frame_alloc(). A name added to the list becomes a member
// here with no other edit, provided that one of the headers included above declares it as a
// function; otherwise the struct does not compile. Every pointer starts null, so a table made by
// default holds nothing that can be called until its addresses are filled in.
struct FFmpegApi {
// The operand of decltype is not evaluated, so naming the function here takes its type from the
// header without needing its symbol at link time. The leading :: selects the global function and
// not the member of the same name being declared. For example, av_frame_alloc expands to
// decltype(&::av_frame_alloc) av_frame_alloc = nullptr, a pointer to a function that returns
// AVFrame*. The types are those of the headers at build time, and an address found at run time
// carries no type to check against them, so the loaded libraries must be binary compatible with
// these headers.
#define XQ_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    // No semicolon follows because each expanded declaration brings its own. The helper macro is
    // undefined straight afterwards since only this expansion uses it, which leaves its name free.
    XQ_FFMPEG_FUNCTIONS(XQ_FFMPEG_POINTER)
#undef XQ_FFMPEG_POINTER
};

// The functions of the libraries GetRuntimeLibraries names, loaded on first use; null with the
// reason in `error` when they cannot be loaded. A table stays valid for the process.
const FFmpegApi* LoadApi(std::string& error);

} // namespace XqPlatform::Media::detail
