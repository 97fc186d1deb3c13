// The X11 platform's whole state, one record for the process: the options, the display
// connection and the window that XDPY opens or borrows, the window's visual and colour tables,
// what the server's events have told about the window, the buffers and server objects a present
// goes through, and the window and keyboard records handed to the show. XDPY (xdpy.cpp), its
// transfers (xput.cpp), the window manager's side (xwm.cpp) and XKBD share it.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <cstddef>
#include <cstdint>

#include "image/img.h"
#include "platform/desktop/deskwin.h"
#include "platform/desktop/winfit.h"
#include "platform/desktop/winopt.h"

struct XDpy;
struct XKbd;
struct XPix;

// Events selected on the window: key press/release, button press/release and motion (0x204f),
// which the keyboard reads; exposure, structure, visibility and property changes, from which the
// window's size, whether it can be seen and whether the window manager made it fullscreen are
// known without asking the server.
constexpr long kWindowEvents =
    0x204f | ExposureMask | StructureNotifyMask | VisibilityChangeMask | PropertyChangeMask;
// Events selected on a window of another program (--root, --window-id): only those any number of
// clients may select, since button presses go to one client alone (on the root, the window
// manager), and no keys, which the screen saver reads itself.
constexpr long kBorrowedEvents = ExposureMask | StructureNotifyMask | VisibilityChangeMask;

// The atoms the platform uses, interned together at set-up (xwm_intern_atoms), in x11.atoms.
enum XAtom {
  kWmProtocols,
  kWmDeleteWindow,
  kNetWmState,
  kNetWmStateFullscreen,
  kNetWmName,
  kNetWmIcon,
  kNetWmPid,
  kNetSupported,
  kNetSupportingWmCheck,
  kUtf8String,
  kAtomCount
};

// One client-side image a frame is written into: shared with the server (MIT-SHM) or sent in
// the request (XPutImage).
struct XBuffer {
  XImage* image;
  XShmSegmentInfo shm;   // the segment, when `shared`
  bool shared;
  bool pending;          // a shared put from it has not completed yet: not to be written
  unsigned long serial;  // the request number of that put
};

// A property asked for through XCB on Xlib's connection, whose reply is taken once it has come
// (xwm.cpp), so that nothing waits for it while events are handled.
struct XAsked {
  unsigned int sequence;   // XCB's number of the request
  bool out;                // sent, its reply not taken yet
};

struct X11State {
  WinOptions options;
  int argc;                       // the command line, for the window's WM_COMMAND
  char** argv;

  Display* display;
  Window window;
  Window root;
  bool own_window;                // made here: sized, described and resized by this program
  bool window_gone;               // a window of another program was destroyed: nothing more is drawn
  GC gc;                          // for the window: puts, and the black bars around the picture
  Visual* visual;                 // the window's visual (TrueColor) and its depth
  int visual_depth;
  XPix* colours;                  // frame words to the visual's pixels
  unsigned long black;            // 0 as a pixel of the visual

  // What the server's events told, kept up to date by x11_take_events.
  int32_t window_x, window_y;     // position (parent's coordinates) and inside size
  int32_t window_w, window_h;
  bool mapped;                    // MapNotify seen, and no UnmapNotify since
  bool obscured;                  // VisibilityNotify: fully covered
  bool reshaped;                  // the size changed since XDPY last looked (a forced resize is due)
  bool redraw;                    // exposed, mapped or reshaped since the last frame was shown
  bool close_requested;           // the window manager's close button, not yet read by XKBD

  // Fullscreen: through the window manager's _NET_WM_STATE where it has one, else by making the
  // window the screen's size (the geometry to go back to kept in `windowed`).
  bool fullscreen;
  bool fullscreen_by_wm;
  WinFitRect windowed;
  Atom atoms[kAtomCount];
  // What the window manager is asked without waiting (xwm.cpp). After a PropertyNotify of
  // _NET_WM_STATE, the window's state; after F11, whether a running window manager offers
  // fullscreen: the root's check window, that window's own check, and the root's list of what
  // is supported. F11 acts once all three are in.
  XAsked wm_state;
  bool wm_state_again;            // changed again while asked: asked again when the reply is in
  XAsked wm_check, wm_check_again, wm_supported;
  uint32_t wm_check_window;       // the check window the root names
  bool wm_check_found;            // and it names itself: a window manager runs
  bool wm_supports_fullscreen;    // _NET_SUPPORTED has _NET_WM_STATE_FULLSCREEN
  bool toggle_due;                // F11 waits for those answers
  bool toggle_to;                 // fullscreen or not, once they are in

  // Presenting (xput.cpp).
  int shm_completion;             // the ShmCompletion event type; 0 without MIT-SHM
  bool shm_usable;                // local display with MIT-SHM: buffers are shared
  XBuffer buffers[2];             // written in turn, so that a present waits at most for the one before last
  int next_buffer;
  bool shm_checked;               // MIT-SHM and RENDER asked for once, at set-up (xput_check)
  bool render_usable;
  int render_errors;              // RENDER's first error code
  XRenderPictFormat* render_format;
  Pixmap frame_pixmap;            // the frame at its own size on the server, the render source
  int32_t pixmap_w, pixmap_h;
  GC pixmap_gc;
  Picture source, target;
  int32_t render_scale;           // the scale whose transform `source` has; 0 for none yet
  int32_t render_refused_scale;   // a scale no fixed-point step enlarges exactly: the client does
  // Without shared memory, what the server has drawn is known from a NoExpose event: a one-pixel
  // copy within `fence`, asked for after each put (xput.cpp).
  Pixmap fence;
  GC fence_gc;
  uint32_t fences_sent, fences_seen;
  bool fading;                    // the last present was a step of a fade
  WinFit fit;                       // the picture's place as last drawn
  bool fit_drawn;                 // the black bars around `fit` are drawn
  bool background_black;          // the window's background switched from blue to black
  Image frame;                    // the last frame presented (its own copy), for redraws while paused
  uint8_t* converted;             // the frame in the visual's layout, before the client enlarges it
  std::size_t converted_size;

  XDpy* record;                   // the window's record, once made
  XKbd* keyboard;                 // the keyboard's record, once made
};

extern X11State x11;

// XKBD on Xlib (xkbd.cpp), the window platform's keyboard calls: the one record, and the viewer's
// key, if any, into its text.
XKbd* xkbd_x11_new();
void xkbd_x11_take_key(XKbd* kbd);

// Takes every queued event except key presses, which XKBD takes one per poll, and notes what
// each tells (size, mapping, visibility, exposure, completed shared puts, close requests, the
// window manager's fullscreen state), and the window manager's answers that have come. Never
// waits for the server.
void x11_take_events();
// Notes what one event tells (for x11_take_events).
void x11_note_event(const XEvent& ev);

// The window manager's side (xwm.cpp).
// Interns the atoms of xwm.cpp (one request).
void xwm_intern_atoms(Display* d);
// Sets the window's class, names, icon, process, machine and size hints, before it is mapped;
// with --fullscreen also asks the window manager for the fullscreen state, or, without a window
// manager, makes the window the screen's size.
void xwm_describe_window(Display* d);
// WM_NORMAL_HINTS for the current mode: fixed at the frame size, or resizable from it.
void xwm_set_size_hints(Display* d);
// F11: fullscreen on or off, once xwm_take_answers has whether a window manager offers it.
void xwm_toggle_fullscreen(Display* d);
// The window manager changed the window's _NET_WM_STATE (a PropertyNotify of it): asks for the
// state, which xwm_take_answers takes.
void xwm_state_changed(Display* d);
// Takes the window manager's answers that have come (never waits), and acts on them: the
// fullscreen state it set, and F11 once it is known whether one offers fullscreen.
void xwm_take_answers(Display* d);
// True when the window is kept at the frame size: no --scale, not fullscreen, a window of ours.
bool xwm_fixed_size();

// Keeping the screen awake (xawake.cpp): suspends the server's screen saver while this program's
// own window is fullscreen and lets it go otherwise; called wherever x11.fullscreen changes.
void xawake_follow(Display* d);

// The transfers (xput.cpp).
// Asks once which extensions the transfers can use (MIT-SHM on a local display, RENDER with a
// format for the window's visual), at set-up, where the round trips cost nothing; says which with
// --verbose.
void xput_check(Display* d);
// Shows the kept frame (x11.frame) in the window: at the largest multiple that fits, centred,
// black around; through MIT-SHM where the display offers it, else XPutImage; enlarged by RENDER
// where it can, else on the client. Nothing when the window cannot be seen.
void xput_show();
// A ShmCompletion event: the segment it names may be written again.
void xput_completed(ShmSeg segment);
// True when the frames travel in the requests (no shared memory) and the server has not yet drawn
// the put before last: a step of a fade is then left out rather than queued behind it.
bool xput_behind();
