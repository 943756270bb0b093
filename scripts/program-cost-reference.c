// A fixed amount of work beside which scripts/program-cost measures the program, so that its
// figure compares across machines: at a window's size and frame rate, each frame redraws a pane
// as Cairo draws it plainly (cleared, a curve of many points filled under and stroked with
// antialiasing) and copies it to the X server through MIT-SHM, waiting for the server as the
// program does. The curve depends on the frame's number only, so every run draws the same.
// Usage: program-cost-reference WIDTH HEIGHT FRAMES_PER_SECOND POINTS; runs until killed.
#include <cairo.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT FRAMES_PER_SECOND POINTS\n", argv[0]);
        return 2;
    }
    const int width = atoi(argv[1]), height = atoi(argv[2]), rate = atoi(argv[3]), points = atoi(argv[4]);
    if (width < 16 || height < 16 || rate < 1 || points < 2)
        return 2;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, NULL);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

    const int id = shmget(IPC_PRIVATE, (size_t)width * height * 4, IPC_CREAT | 0600);
    if (id < 0)
        return 1;
    void* shared = shmat(id, NULL, 0);
    shmctl(id, IPC_RMID, NULL);
    if (shared == (void*)-1)
        return 1;
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 1));
    if (error)
        return 1;

    // The pane: the window's width inside a margin, half its height.
    const int left = 10, top = height / 4, paneWidth = width - 20, paneHeight = height / 2;
    cairo_surface_t* back = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(back);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
    cairo_paint(cr);
    const long period = 1000000000L / rate;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned long frame = 0;; ++frame) {
        cairo_rectangle(cr, left, top, paneWidth, paneHeight);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        cairo_fill(cr);
        // A spectrum-like curve: a few slow ripples over a falling slope, moving with the frame.
        cairo_move_to(cr, left, top + paneHeight);
        for (int i = 0; i < points; ++i) {
            const double u = (double)i / (points - 1), t = frame * 0.05;
            const double v = 0.55 - 0.3 * u + 0.12 * sin(9 * u + t) + 0.05 * sin(37 * u - 2 * t) +
                             0.02 * sin(131 * u + 3 * t);
            cairo_line_to(cr, left + u * paneWidth, top + (1 - v) * paneHeight);
        }
        cairo_line_to(cr, left + paneWidth, top + paneHeight);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.3, 0.6, 0.9, 0.25);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.4, 0.75, 1.0);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_surface_flush(back);

        // The server is done with the segment once it answered the request after the last put.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        const int stride = cairo_image_surface_get_stride(back);
        const unsigned char* bits = cairo_image_surface_get_data(back);
        for (int y = top; y < top + paneHeight; ++y)
            memcpy((char*)shared + ((size_t)y * width + left) * 4, bits + (size_t)y * stride + left * 4,
                   (size_t)paneWidth * 4);
        xcb_shm_put_image(c, window, gc, width, height, left, top, paneWidth, paneHeight, left, top,
                          screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return 1;

        next.tv_nsec += period;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
}
