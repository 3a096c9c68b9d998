// Apart from the window's code: X11's headers define names (None, Status, Bool) it uses.
#include "platform/sdl/SharedSurface.h"

#include <algorithm>
#include <bit>

#include <SDL_syswm.h>

#if ZELTO_HAVE_XSHM
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif
#if ZELTO_HAVE_WAYLAND
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <vector>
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
        ++made_;
        return true;
    }

    SurfacePixels Pixels(int width, int height) override {
        if ((width != width_ || height != height_ || !image_) && !Make(width, height)) return {};
        SurfacePixels p{
            reinterpret_cast<std::uint8_t*>(image_->data), image_->bytes_per_line, width_, height_, rs_, gs_, bs_, 0};
        p.made = made_;
        return p;
    }
    bool keepsPixels() const override { return true; }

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
    std::uint32_t made_ = 0;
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

#if ZELTO_HAVE_WAYLAND

// Two buffers of the window's size in memory shared with the compositor, which may read one
// until it releases it: a frame goes into one it does not hold (the one written last where the
// compositor has let it go already, as one that copies on commit does), brought up to date first
// with what changed in the other since. The buffers' events have a queue of their own, which
// SDL's pump fills as it reads the socket.
class WaylandSharedSurface final : public SharedSurface {
public:
    WaylandSharedSurface(wl_display* display, wl_surface* surface) : display_(display), surface_(surface) {}
    ~WaylandSharedSurface() override {
        for (Buffer& b : buffers_) Drop(b);
        if (shm_) wl_shm_destroy(shm_);
        if (queue_) wl_event_queue_destroy(queue_);
    }
    WaylandSharedSurface(const WaylandSharedSurface&) = delete;
    WaylandSharedSurface& operator=(const WaylandSharedSurface&) = delete;

    // Finds the compositor's shared memory; false without it.
    bool Bind() {
        queue_ = wl_display_create_queue(display_);
        if (!queue_) return false;
        wl_registry* registry = wl_display_get_registry(display_);
        if (!registry) return false;
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry), queue_);
        static const wl_registry_listener listener{
            [](void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
                auto* self = static_cast<WaylandSharedSurface*>(data);
                if (std::strcmp(interface, "wl_shm") == 0 && !self->shm_) {
                    self->shm_ = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
                }
            },
            [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, this);
        const bool answered = wl_display_roundtrip_queue(display_, queue_) >= 0;
        wl_registry_destroy(registry);
        return answered && shm_;
    }

    SurfacePixels Pixels(int width, int height) override {
        if (width < 1 || height < 1) return {};
        wl_display_dispatch_queue_pending(display_, queue_);  // the releases SDL's pump read
        if (width != width_ || height != height_) {
            for (Buffer& b : buffers_) Drop(b);
            width_ = width, height_ = height;
            latest_ = nullptr;
        }
        Buffer* pick = latest_ && !latest_->held ? latest_ : nullptr;
        for (Buffer& b : buffers_) {
            if (!pick && !b.held) pick = &b;
        }
        if (!pick) {
            // Both held: the compositor lets one go once it has the other's pixels.
            for (int i = 0; i < 3 && !pick; ++i) {
                if (wl_display_roundtrip_queue(display_, queue_) < 0) break;
                for (Buffer& b : buffers_) {
                    if (!pick && !b.held) pick = &b;
                }
            }
            if (!pick) return {};
        }
        if (!pick->buffer && !Make(*pick)) return {};
        if (pick != latest_ && latest_) CatchUp(*pick, *latest_);
        writing_ = pick;
        return {pick->pixels, stride_, width_, height_, 16, 8, 0, 0xFF000000u};
    }

    void Show(std::span<const SDL_Rect> rects) override {
        Buffer* b = writing_;
        writing_ = nullptr;
        if (!b || rects.empty()) return;
        for (const SDL_Rect& r : rects) {
            wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
            for (Buffer& other : buffers_) {
                if (&other != b) other.behind.push_back(r);
            }
        }
        for (Buffer& other : buffers_) {
            if (&other != b && other.behind.size() > 8) other.behind.assign(1, Union(other.behind));
        }
        wl_surface_attach(surface_, b->buffer, 0, 0);
        wl_surface_commit(surface_);
        b->held = true;
        latest_ = b;
        wl_display_flush(display_);
    }

    const char* name() const override { return "through shared memory the Wayland compositor reads"; }
    bool keepsPixels() const override { return false; }  // the compositor holds one while the other is written

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint8_t* pixels = nullptr;
        std::size_t bytes = 0;
        bool held = false;             // attached, not yet released by the compositor
        std::vector<SDL_Rect> behind;  // changed in the latest buffer since this one was written
    };

    static SDL_Rect Union(const std::vector<SDL_Rect>& rects) {
        int x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].w, y1 = y0 + rects[0].h;
        for (const SDL_Rect& r : rects) {
            x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    bool Make(Buffer& b) {
        stride_ = width_ * 4;
        b.bytes = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_);
        const int fd = memfd_create("zelto-face-frame", MFD_CLOEXEC);
        if (fd < 0) return false;
        if (ftruncate(fd, static_cast<off_t>(b.bytes)) != 0) {
            close(fd);
            return false;
        }
        void* at = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (at == MAP_FAILED) {
            close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(b.bytes));
        // Opaque alpha written rather than a format without it: a screenshot takes the byte as it is.
        b.buffer = wl_shm_pool_create_buffer(pool, 0, width_, height_, stride_, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        b.pixels = static_cast<std::uint8_t*>(at);
        b.held = false;
        b.behind.assign(1, SDL_Rect{0, 0, width_, height_});  // nothing in it yet
        if (!b.buffer) {
            munmap(at, b.bytes);
            b.pixels = nullptr;
            return false;
        }
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(b.buffer), queue_);
        static const wl_buffer_listener released{[](void* data, wl_buffer*) { static_cast<Buffer*>(data)->held = false; }};
        wl_buffer_add_listener(b.buffer, &released, &b);
        return true;
    }

    void Drop(Buffer& b) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
        if (b.pixels) munmap(b.pixels, b.bytes);
        b = Buffer{};
    }

    void CatchUp(Buffer& to, const Buffer& from) {
        for (const SDL_Rect& r : to.behind) {
            const int x0 = std::clamp(r.x, 0, width_), x1 = std::clamp(r.x + r.w, x0, width_);
            const int y0 = std::clamp(r.y, 0, height_), y1 = std::clamp(r.y + r.h, y0, height_);
            for (int y = y0; y < y1; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) +
                                       static_cast<std::size_t>(x0) * 4;
                std::memcpy(to.pixels + at, from.pixels + at, static_cast<std::size_t>(x1 - x0) * 4);
            }
        }
        to.behind.clear();
    }

    wl_display* display_;
    wl_surface* surface_;
    wl_event_queue* queue_ = nullptr;
    wl_shm* shm_ = nullptr;
    Buffer buffers_[2];
    Buffer* latest_ = nullptr;   // shown last: up to date
    Buffer* writing_ = nullptr;  // handed out by Pixels
    int width_ = 0, height_ = 0, stride_ = 0;
};

std::unique_ptr<SharedSurface> OpenWayland(const SDL_SysWMinfo& wm, std::string* why) {
    auto surface = std::make_unique<WaylandSharedSurface>(wm.info.wl.display, wm.info.wl.surface);
    if (!surface->Bind()) {
        if (why) *why = "the Wayland compositor offers no shared memory";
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
#if ZELTO_HAVE_WAYLAND
    SDL_SysWMinfo wl;
    SDL_VERSION(&wl.version);
    if (SDL_GetWindowWMInfo(window, &wl) && wl.subsystem == SDL_SYSWM_WAYLAND) return OpenWayland(wl, why);
#endif
    (void)window;
    if (why) *why = "no shared surface for this video driver";
    return nullptr;
}

}  // namespace platform::sdl
