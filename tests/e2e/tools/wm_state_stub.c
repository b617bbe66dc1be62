/* Test helper for the end-to-end tests, run on each test's virtual display: the one duty of a
 * window manager that Wine waits for, and nothing else. It marks every top-level window mapped
 * (WM_STATE NormalState) when it appears and withdrawn when it goes. Without a window manager
 * Wine waits two seconds, for each window it hides, for a WM_STATE that never comes: every
 * "Error" box closed and every window closed would cost that much. Windows are not moved,
 * framed, stacked or focused.
 *
 * Wine, seeing a window manager's mark, leaves the keyboard focus of its windows to it, so the
 * focus would stay at the server's PointerRoot, where tools that ask for the focused window
 * (xdotool key --window) refuse to work. The stub puts it on the root window instead, which
 * delivers keys the same way: to the window under the pointer.
 *
 * Prints "ready" once it watches the display; runs until it is ended. Linux (Xlib) only. */
#include <X11/Xlib.h>

#include <stdio.h>

/* A window can be gone by the time its state is written: that is no error here. */
static int IgnoreError(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

int main(void)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wm_state_stub: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    enum { WithdrawnState = 0, NormalState = 1 };
    /* The root's children are the top-level windows. */
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSetInputFocus(display, root, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        Window window;
        long state;
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            window = event.xmap.window;
            state = NormalState;
        } else if (event.type == UnmapNotify) {
            window = event.xunmap.window;
            state = WithdrawnState;
        } else {
            continue;
        }
        const long value[2] = {state, None}; /* the state, and no icon window */
        XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                        (const unsigned char*)value, 2);
        XFlush(display);
    }
}
