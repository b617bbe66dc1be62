/* Watches one pixel of the X server's framebuffer, which is what a person sees, to time the
 * program from outside:
 *
 *   pixel_probe press X Y KEYSYM PRESSES SEED
 *       presses KEYSYM through XTest PRESSES times at irregular intervals and prints, for each
 *       press, the milliseconds until pixel (X, Y) of the root window changes colour; the key is
 *       released between presses and the pixel awaited back at its colour at rest.
 *   pixel_probe wait X Y R G B TIMEOUT
 *       waits until pixel (X, Y) shows colour (R, G, B); exit code 1 after TIMEOUT seconds.
 *   pixel_probe launch X Y R G B TIMEOUT -- COMMAND [ARGS...]
 *       starts COMMAND and prints the seconds until pixel (X, Y) shows colour (R, G, B), and the
 *       command's process id; the command is left running for the caller to end.
 *   pixel_probe launch-all TIMEOUT X,Y,R,G,B [X,Y,R,G,B ...] -- COMMAND [ARGS...]
 *       the same for a whole picture: the seconds until every listed pixel shows its colour in one
 *       sweep of reads, and for each pixel the seconds until it first showed its colour
 *       ("pixel I S s"), since a first frame can show its clear colour long before the rest.
 *
 * A 1 x 1 XGetImage is one round trip to the server, well under a millisecond; the pixel is read
 * about every 0.1 ms. A launch's pixels are read every 2 ms instead: reading them as fast as the
 * server answers kept the probe and the server busy on one of the machine's two cores, which the
 * program under test needs while it starts. Linux only (libX11, libXtst); built by the latency
 * and start-up scripts.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void sleep_seconds(double seconds)
{
    struct timespec t;
    t.tv_sec = (time_t)seconds;
    t.tv_nsec = (long)((seconds - (double)t.tv_sec) * 1e9);
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

/* The pixel as 0xRRGGBB, or -1 when it cannot be read (the window being remapped, say). */
static long read_pixel(Display* display, Window root, int x, int y)
{
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == NULL) return -1;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (long)(value & 0xFFFFFF);
}

/* Waits until the pixel differs from (or, with same = 1, equals) colour; the seconds it took, or
 * a negative number after the timeout. */
static double wait_for_pixel(Display* display, Window root, int x, int y, long colour, int same,
                             double timeout)
{
    const double start = now_seconds();
    for (;;) {
        const long pixel = read_pixel(display, root, x, y);
        const double elapsed = now_seconds() - start;
        if (pixel >= 0 && ((pixel == colour) == (same != 0))) return elapsed;
        if (elapsed > timeout) return -1;
        sleep_seconds(0.0001);
    }
}

static int command_press(Display* display, Window root, int argc, char** argv)
{
    if (argc != 7) return 2;
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    const KeySym keysym = XStringToKeysym(argv[4]);
    const int presses = atoi(argv[5]);
    srand((unsigned)atoi(argv[6]));
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (keycode == 0 || presses <= 0) {
        fprintf(stderr, "pixel_probe: unknown key %s or no presses\n", argv[4]);
        return 2;
    }
    for (int press = 0; press < presses; ++press) {
        /* Irregular intervals, so that presses do not keep one phase against the frames. */
        sleep_seconds(0.15 + (double)(rand() % 1000) / 1000.0 * 0.35);
        const long rest = read_pixel(display, root, x, y);
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        XFlush(display);
        const double latency = wait_for_pixel(display, root, x, y, rest, 0, 2.0);
        sleep_seconds(0.03 + (double)(rand() % 1000) / 1000.0 * 0.05);
        XTestFakeKeyEvent(display, keycode, False, CurrentTime);
        XFlush(display);
        /* The colour at rest comes back before the next press is timed. */
        const double back = wait_for_pixel(display, root, x, y, rest, 1, 2.0);
        if (latency < 0) printf("press %d timeout\n", press + 1);
        else printf("press %d %.3f ms%s\n", press + 1, latency * 1000.0, back < 0 ? " (no rest)" : "");
        fflush(stdout);
    }
    return 0;
}

static long read_colour(char** rgb)
{
    return (strtol(rgb[0], NULL, 10) << 16) | (strtol(rgb[1], NULL, 10) << 8) | strtol(rgb[2], NULL, 10);
}

static int command_wait(Display* display, Window root, int argc, char** argv)
{
    if (argc != 8) return 2;
    return wait_for_pixel(display, root, atoi(argv[2]), atoi(argv[3]), read_colour(argv + 4), 1,
                          atof(argv[7])) < 0 ? 1 : 0;
}

/* Forks COMMAND (argv[0], its arguments after it) detached from this probe's output; the child's
 * process id, or -1. */
static pid_t start_detached(char** argv)
{
    const pid_t child = fork();
    if (child != 0) return child;
    /* The caller reads this probe's output to its end: the command must not hold it open. */
    setsid();
    const int quiet = open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
    }
    execvp(argv[0], argv);
    _exit(127);
}

#define MAX_PIXELS 16

struct watched_pixel {
    int x, y;
    long colour;
    double first_seen; /* seconds after the launch, or negative while not yet seen */
};

/* Seconds between two sweeps of a launch's pixels (see the top of the file). */
static const double LaunchReadInterval = 0.002;

static int command_launch_all(Display* display, Window root, int argc, char** argv)
{
    if (argc < 6) return 2;
    const double timeout = atof(argv[2]);
    struct watched_pixel pixels[MAX_PIXELS];
    int count = 0, separator = 3;
    for (; separator < argc && strcmp(argv[separator], "--") != 0; ++separator) {
        int x, y, r, g, b;
        if (count == MAX_PIXELS || sscanf(argv[separator], "%d,%d,%d,%d,%d", &x, &y, &r, &g, &b) != 5) return 2;
        pixels[count++] = (struct watched_pixel){x, y, ((long)r << 16) | ((long)g << 8) | b, -1.0};
    }
    if (count == 0 || separator + 1 >= argc) return 2;
    const double start = now_seconds();
    const pid_t child = start_detached(argv + separator + 1);
    if (child < 0) return 3;
    double whole = -1;
    for (;;) {
        int matching = 0;
        for (int i = 0; i < count; ++i) {
            const long pixel = read_pixel(display, root, pixels[i].x, pixels[i].y);
            if (pixel != pixels[i].colour) continue;
            ++matching;
            if (pixels[i].first_seen < 0) pixels[i].first_seen = now_seconds() - start;
        }
        const double elapsed = now_seconds() - start;
        if (matching == count) {
            whole = elapsed;
            break;
        }
        if (elapsed > timeout) break;
        sleep_seconds(LaunchReadInterval);
    }
    for (int i = 0; i < count; ++i) {
        if (pixels[i].first_seen < 0) printf("pixel %d never\n", i);
        else printf("pixel %d %.4f s\n", i, pixels[i].first_seen);
    }
    if (whole < 0) printf("first_picture timeout pid=%d\n", (int)child);
    else printf("first_picture %.4f s pid=%d\n", whole, (int)child);
    fflush(stdout);
    return whole < 0 ? 1 : 0;
}

static int command_launch(Display* display, Window root, int argc, char** argv)
{
    if (argc < 10 || strcmp(argv[8], "--") != 0) return 2;
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    const long colour = read_colour(argv + 4);
    const double timeout = atof(argv[7]);
    const pid_t child = start_detached(argv + 9);
    if (child < 0) return 3;
    const double elapsed = wait_for_pixel(display, root, x, y, colour, 1, timeout);
    if (elapsed < 0) printf("first_picture timeout pid=%d\n", (int)child);
    else printf("first_picture %.4f s pid=%d\n", elapsed, (int)child);
    fflush(stdout);
    return elapsed < 0 ? 1 : 0;
}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "pixel_probe: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    int result = 2;
    if (argc >= 2 && strcmp(argv[1], "press") == 0) result = command_press(display, root, argc, argv);
    else if (argc >= 2 && strcmp(argv[1], "wait") == 0) result = command_wait(display, root, argc, argv);
    else if (argc >= 2 && strcmp(argv[1], "launch") == 0) result = command_launch(display, root, argc, argv);
    else if (argc >= 2 && strcmp(argv[1], "launch-all") == 0) result = command_launch_all(display, root, argc, argv);
    if (result == 2) fprintf(stderr, "usage: pixel_probe press X Y KEYSYM PRESSES SEED | "
                                     "pixel_probe wait X Y R G B TIMEOUT | pixel_probe launch X Y R G B TIMEOUT -- COMMAND... | "
                                     "pixel_probe launch-all TIMEOUT X,Y,R,G,B... -- COMMAND...\n");
    XCloseDisplay(display);
    return result;
}
