// MNG animations and JNG pictures through libmng: the first frame is drawn on
// an RGB canvas; timers are never waited for, so only that frame is shown.
#include <cstdio>
#include <cstdlib>

#include <libmng.h>

#include "platform/imagekit/ImageDecoders.h"

namespace {

// What the callbacks share. libmng carries a pointer to it as user data, and State fetches it back
// from the handle.
struct MngState {
    FILE* file = nullptr;
    VtnImage::Pixels* out = nullptr;
    bool sized = false;
};

MngState* State(mng_handle h) { return static_cast<MngState*>(mng_get_userdata(h)); }

// libmng expects its memory zeroed, hence calloc.
mng_ptr MNG_DECL Alloc(mng_size_t n) { return std::calloc(1, n); }
void MNG_DECL Free(mng_ptr p, mng_size_t) { std::free(p); }
// VtnDecodeMng opens and closes the file itself, so these two only report success.
mng_bool MNG_DECL Open(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL Close(mng_handle) { return MNG_TRUE; }

mng_bool MNG_DECL Read(mng_handle h, mng_ptr buffer, mng_uint32 size, mng_uint32p got)
{
    *got = mng_uint32(std::fread(buffer, 1, size, State(h)->file));
    // A short read is not reported as an error here; libmng learns of it from the count in got.
    return MNG_TRUE;
}

// Runs once libmng knows the picture's size, and makes room before any canvas line is asked for.
// Returning false stops the decoding.
mng_bool MNG_DECL Header(mng_handle h, mng_uint32 width, mng_uint32 height)
{
    MngState* s = State(h);
    s->sized = s->out->Allocate(long(width), long(height));
    // This canvas style has three bytes a pixel, red first, the same layout as rgb, so libmng can
    // draw straight into the output.
    return s->sized && mng_set_canvasstyle(h, MNG_CANVAS_RGB8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}

// Gives libmng the address of a row inside rgb, so rgb must not be resized while decoding goes on.
mng_ptr MNG_DECL CanvasLine(mng_handle h, mng_uint32 line)
{
    MngState* s = State(h);
    if (!s->sized || line >= mng_uint32(s->out->height))
        return nullptr;
    return &s->out->rgb[size_t(line) * size_t(s->out->width) * 3];
}

mng_bool MNG_DECL Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) { return MNG_TRUE; }
// The clock stands still, and Timer accepts a delay without starting anything.
mng_uint32 MNG_DECL Ticks(mng_handle) { return 0; }
mng_bool MNG_DECL Timer(mng_handle, mng_uint32) { return MNG_TRUE; }

}  // namespace

bool VtnDecodeMng(const std::string& path, VtnImage::Pixels& out)
{
    MngState state;
    state.out = &out;
    state.file = std::fopen(path.c_str(), "rb");
    if (!state.file)
        return false;
    mng_handle h = mng_initialize(&state, Alloc, Free, MNG_NULL);
    bool ok = h != MNG_NULL;
    if (ok) {
        ok = mng_setcb_openstream(h, Open) == MNG_NOERROR && mng_setcb_closestream(h, Close) == MNG_NOERROR
            && mng_setcb_readdata(h, Read) == MNG_NOERROR && mng_setcb_processheader(h, Header) == MNG_NOERROR
            && mng_setcb_getcanvasline(h, CanvasLine) == MNG_NOERROR && mng_setcb_refresh(h, Refresh) == MNG_NOERROR
            && mng_setcb_gettickcount(h, Ticks) == MNG_NOERROR && mng_setcb_settimer(h, Timer) == MNG_NOERROR;
        if (ok) {
            const mng_retcode rc = mng_readdisplay(h);
            // An animation that asks for a timer wait has drawn its first frame, so that result
            // counts as success. Without a header there is no canvas, hence the test of sized.
            ok = (rc == MNG_NOERROR || rc == MNG_NEEDTIMERWAIT) && state.sized;
        }
        // Done before the file is closed and while state still exists, as the handle refers to
        // both.
        mng_cleanup(&h);
    }
    std::fclose(state.file);
    return ok;
}
