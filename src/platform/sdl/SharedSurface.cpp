// Apart from the window's code: X11's headers define names (None, Status, Bool) it uses.
#include "platform/sdl/SharedSurface.h"

#include <algorithm>
#include <bit>

#if ZELTO_HAVE_XSHM
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace platform::sdl {
namespace {

#if ZELTO_HAVE_XSHM

// The shift of an eight-bit channel mask; -1 for any other mask.
int ByteShift(unsigned long mask) {
    if (mask == 0) return -1;
    const int shift = std::countr_zero(mask);
    return (mask >> shift) == 0xFFu && shift % 8 == 0 ? shift : -1;
}

// X errors while the segment is attached: a remote server cannot attach it, and Xlib's default
// handler would end the program.
bool g_attachFailed = false;
int NoteError(Display*, XErrorEvent*) {
    g_attachFailed = true;
    return 0;
}

class X11SharedSurface final : public SharedSurface {
public:
    X11SharedSurface(Display* display, ::Window window, Visual* visual, int depth, unsigned rs, unsigned gs, unsigned bs)
        : display_(display), window_(window), visual_(visual), depth_(depth), rs_(rs), gs_(gs), bs_(bs) {
        gc_ = XCreateGC(display_, window_, 0, nullptr);
    }
    ~X11SharedSurface() override {
        Drop();
        XFreeGC(display_, gc_);
    }
    X11SharedSurface(const X11SharedSurface&) = delete;
    X11SharedSurface& operator=(const X11SharedSurface&) = delete;

    // Makes the image; false when the server cannot share it.
    bool Make(int width, int height) {
        Drop();
        image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image_) return false;
        const bool layout = image_->bits_per_pixel == 32 &&
                            (image_->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
        shm_.shmid = layout ? shmget(IPC_PRIVATE,
                                     static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height),
                                     IPC_CREAT | 0600)
                            : -1;
        if (shm_.shmid < 0) {
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        void* at = shmat(shm_.shmid, nullptr, 0);
        shm_.shmaddr = image_->data = at == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(at);
        shm_.readOnly = False;
        bool attached = false;
        if (shm_.shmaddr) {
            XSync(display_, False);  // errors of earlier requests are not ours to take
            g_attachFailed = false;
            auto* before = XSetErrorHandler(NoteError);
            attached = XShmAttach(display_, &shm_) != 0;
            XSync(display_, False);
            XSetErrorHandler(before);
            attached = attached && !g_attachFailed;
        }
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides let go of it
        if (!attached) {
            if (shm_.shmaddr) shmdt(shm_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        width_ = width, height_ = height;
        return true;
    }

    SurfacePixels Pixels(int width, int height) override {
        if ((width != width_ || height != height_ || !image_) && !Make(width, height)) return {};
        return {reinterpret_cast<std::uint8_t*>(image_->data), image_->bytes_per_line, width_, height_, rs_, gs_, bs_, 0};
    }

    // Sent, not waited for. The server reads the image as it handles each update, so one that
    // lags a frame behind would show some of the next frame's pixels early: a tear, as drawing
    // straight into an X window has anyway, and the next update's rectangles set it right.
    // Waiting costs more than the rest of showing a frame (a round trip, or a completion event
    // through SDL's event handling, for each).
    void Show(std::span<const SDL_Rect> rects) override {
        if (!image_ || rects.empty()) return;
        for (const SDL_Rect& r : rects) {
            XShmPutImage(display_, window_, gc_, image_, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                         static_cast<unsigned>(r.h), False);
        }
        XFlush(display_);
    }

    const char* name() const override { return "through an image shared with the X server"; }

private:
    void Drop() {
        if (!image_) return;
        XShmDetach(display_, &shm_);
        XSync(display_, False);  // the server lets go of the segment before it is unmapped
        shmdt(shm_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        width_ = height_ = 0;
    }

    Display* display_;
    ::Window window_;
    Visual* visual_;
    int depth_;
    unsigned rs_, gs_, bs_;
    GC gc_ = nullptr;
    XShmSegmentInfo shm_{};
    XImage* image_ = nullptr;
    int width_ = 0, height_ = 0;
};

std::unique_ptr<SharedSurface> OpenX11(const SDL_SysWMinfo& wm, SDL_Window* window, std::string* why) {
    Display* display = wm.info.x11.display;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(display, &major, &minor, &pixmaps)) {
        if (why) *why = "the X server has no shared memory";
        return nullptr;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, wm.info.x11.window, &attributes) || !attributes.visual) {
        if (why) *why = "the window's visual is unknown";
        return nullptr;
    }
    const Visual* v = attributes.visual;
    const int rs = ByteShift(v->red_mask), gs = ByteShift(v->green_mask), bs = ByteShift(v->blue_mask);
    // SDL takes a direct-colour visual where there is one (its colour maps are SDL's to set, and
    // it writes its own surface's pixels to it as true colour).
    if ((v->c_class != TrueColor && v->c_class != DirectColor) || rs < 0 || gs < 0 || bs < 0) {
        if (why) *why = "the window's visual is not 8-bit true colour";
        return nullptr;
    }
    auto surface = std::make_unique<X11SharedSurface>(display, wm.info.x11.window, attributes.visual, attributes.depth,
                                                      static_cast<unsigned>(rs), static_cast<unsigned>(gs),
                                                      static_cast<unsigned>(bs));
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (!surface->Make(std::max(w, 1), std::max(h, 1))) {
        if (why) *why = "the X server cannot share an image with this program";
        return nullptr;
    }
    return surface;
}

#endif

}  // namespace

std::unique_ptr<SharedSurface> OpenSharedSurface(SDL_Window* window, std::string* why) {
#if ZELTO_HAVE_XSHM
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11) return OpenX11(wm, window, why);
#endif
    (void)window;
    if (why) *why = "no shared surface for this video driver";
    return nullptr;
}

}  // namespace platform::sdl
