// window_bar_sampler WINDOW X Y WIDTH
//
// Watches one row of a window on the X display: every few milliseconds it
// reads WIDTH pixels at (X, Y) of the window's client area and prints, each
// time it changes, the length of the bar there: how many pixels from the
// left up to the last pure blue one. Runs until the window is gone or it is
// stopped; the tests of both wizard windows take their bar's samples with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

bool window_gone = false;

int on_x_error(Display*, XErrorEvent*) {
    window_gone = true;
    return 0;
}

bool parse(const char* text, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long window = 0;
    unsigned long x = 0;
    unsigned long y = 0;
    unsigned long width = 0;
    if (argc != 5 || !parse(argv[1], window) || !parse(argv[2], x) || !parse(argv[3], y) ||
        !parse(argv[4], width) || width == 0) {
        std::fputs("usage: window_bar_sampler WINDOW X Y WIDTH\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("window_bar_sampler: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(on_x_error);
    const auto start = std::chrono::steady_clock::now();
    long last = -1;
    while (!window_gone) {
        XImage* row = XGetImage(display, static_cast<Window>(window), static_cast<int>(x), static_cast<int>(y),
                                static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
        XSync(display, False);
        if (row == nullptr) {
            break;
        }
        long length = 0;
        for (unsigned long i = 0; i < width; ++i) {
            const unsigned long pixel = XGetPixel(row, static_cast<int>(i), 0);
            if ((pixel & 0xFFFFFF) == 0x0000FF) {
                length = static_cast<long>(i) + 1;
            }
        }
        XDestroyImage(row);
        if (length != last) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  start)
                                .count();
            std::printf("%lld %ld\n", static_cast<long long>(ms), length);
            std::fflush(stdout);
            last = length;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    XCloseDisplay(display);
    return 0;
}
