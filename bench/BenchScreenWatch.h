#pragma once
// Watches a program on the X server from outside: the time from its start
// to the first complete paint of its data, for programs that cannot be asked
// when they have drawn. The root window is sampled every 100 ms; the picture
// counts as complete once it appeared after the program had read as many
// bytes as its data file holds (a splash screen shown while it starts is
// not its data) and has stayed the same (within a few text-sized changes)
// for three seconds while the program stayed idle; the time reported is
// when that picture first appeared. A program that redraws without end, or
// never settles, fails after the time limit.
//
// After that first paint the watch can also drive the program's view from
// outside (the XTest extension): the pointer goes to the view's centre, a
// button is held and moved in steps, then the wheel turns notch by notch;
// each step is timed from the event to the picture that follows it and
// stays still, whatever the program draws in between (a program that draws
// a reduced picture first is timed to its last picture).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// XTest brings in XInput's constants, two of them plain words that the
// program's own headers use as names.
#undef Absolute
#undef Relative
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Starts argv (found on PATH when it holds no slash) with extra environment
// entries "NAME=value", its output thrown away; the child's id, or -1.
inline pid_t SpawnQuiet(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
{
    if (argv.empty())
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// One change of the picture from one look to the next: when, how much of the
// sampled screen moved and the box around the moved samples (in screen
// pixels), whether the program had read its data by then and whether the
// change made a new candidate picture.
struct ScreenChange {
    double ms = 0.0;
    double share = 0.0;  // of the samples
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool dataRead = false;
    bool candidate = false;  // large enough to start the settling again
};

// What to do with the view once the first paint has settled: `steps`
// moves of (dx, dy) pixels with `button` held, then `notches` wheel notches
// (half of them in, half out). No steps and no notches: nothing.
struct ScreenDrive {
    int button = 1;  // 1 left, 3 right
    int steps = 0, dx = 20, dy = 0;
    int notches = 0;
    double quietMs = 600.0;    // a picture that stays this long is the step's last
    double timeoutMs = 8000;  // no new picture by then: the program did not react
    // The drive starts no sooner after the program's start: this program's
    // splash takes the first click for 10 s after loading its plug-ins.
    double startAfterSeconds = 15.0;
};

// One timed step: from the event to the first change of the picture and to
// the last change before it stayed still (ms); changes counts the pictures
// seen in between (one poll every few ms, so a count, not a frame count).
struct DriveStep {
    double firstMs = 0.0, lastMs = 0.0;
    int changes = 0;
    bool reacted = false;  // a new picture, different from the step's start
};

struct ScreenRun {
    bool ok = false;
    double firstPaintMs = 0.0;  // from the start of the process
    double peakMb = 0.0;        // the process's peak resident memory when it settled
    std::vector<ScreenChange> changes;
    int viewX = 0, viewY = 0;   // where the pointer was put (screen pixels)
    int boxX0 = 0, boxY0 = 0, boxX1 = 0, boxY1 = 0;  // the window watched while driving
    std::vector<DriveStep> rotate, zoom;
    DriveStep release;  // the picture after the button is let go
};

class ScreenWatch {
public:
    ScreenWatch() : m_Display(XOpenDisplay(nullptr)) {}
    ~ScreenWatch()
    {
        if (m_Display)
            XCloseDisplay(m_Display);
    }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool Usable() const { return m_Display != nullptr; }

    // Writes each changed picture (the sampled quarter-size screen) as
    // a PPM file into folder, named by the run and its time, to see what
    // changed; empty writes nothing.
    void DumpPictures(const std::string& folder) { m_DumpFolder = folder; }

    // Drives each program's view after its first paint (see ScreenDrive);
    // false when the server has no XTest extension.
    bool Drive(const ScreenDrive& drive)
    {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!m_Display || !XTestQueryExtension(m_Display, &event, &error, &major, &minor))
            return false;
        m_Drive = drive;
        return true;
    }

    // Starts argv (with extra environment entries "NAME=value"), waits for
    // its first complete paint after reading dataBytes (all its data files together), then ends it.
    ScreenRun Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, double dataBytes,
                  double limitSeconds)
    {
        ScreenRun result;
        if (!m_Display || argv.empty())
            return result;
        ++m_Runs;
        const std::vector<unsigned> blank = Sample();
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = SpawnQuiet(argv, env);
        if (pid < 0)
            return result;
        auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        std::vector<unsigned> candidate, previous, beforeCandidate;
        double candidateTime = 0.0, readTime = -1.0, lastPoll = 0.0;
        std::vector<std::pair<double, double>> cpu;  // (time, process CPU seconds)
        const double settle = 3.0;
        while (elapsed() < limitSeconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return result;  // it ended before it settled
            const std::vector<unsigned> now = Sample();
            const double t = elapsed();
            cpu.emplace_back(t, CpuSeconds(pid));
            if (readTime < 0.0 && BytesRead(pid) >= dataBytes)
                readTime = lastPoll;  // done somewhere since the last look
            lastPoll = t;
            // Every change from one look to the next, however small, is
            // kept for the report (a few hundred at most).
            if (!previous.empty() && now != previous && result.changes.size() < 400) {
                result.changes.push_back(Change(now, previous, t, readTime >= 0.0));
                result.changes.back().candidate = candidate.empty() || Differs(now, candidate);
                Dump(now, t);
            }
            previous = now;
            if (candidate.empty() || Differs(now, candidate)) {
                beforeCandidate = candidate.empty() ? blank : candidate;
                candidate = now;
                candidateTime = t;
                continue;
            }
            if (t - candidateTime < settle || !Differs(candidate, blank) || readTime < 0.0 ||
                candidateTime < readTime)
                continue;
            // Idle over the last settle seconds: under a fifth of one core.
            size_t k = cpu.size() - 1;
            while (k > 0 && cpu[k].first > t - settle)
                --k;
            if (cpu.back().second - cpu[k].second > 0.2 * (t - cpu[k].first))
                continue;
            result.ok = true;
            result.firstPaintMs = candidateTime * 1000.0;
            result.peakMb = PeakMb(pid);
            if (m_Drive.steps > 0 || m_Drive.notches > 0) {
                if (elapsed() < m_Drive.startAfterSeconds)
                    std::this_thread::sleep_for(std::chrono::duration<double>(m_Drive.startAfterSeconds - elapsed()));
                DriveView(pid, candidate, beforeCandidate, result);
            }
            break;
        }
        End(pid);
        return result;
    }

private:
    static constexpr int Step = 4;

    static bool Moved(unsigned a, unsigned b)
    {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d += std::abs(int((a >> shift) & 255u) - int((b >> shift) & 255u));
        return d > 24;
    }

    ScreenChange Change(const std::vector<unsigned>& a, const std::vector<unsigned>& b, double t, bool read) const
    {
        ScreenChange c;
        c.ms = t * 1000.0;
        c.dataRead = read;
        c.x0 = c.y0 = 1 << 30;
        size_t moved = 0;
        const size_t columns = size_t(std::max(1, m_Columns));
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i] == b[i])
                continue;
            ++moved;
            const int x = int(i % columns) * Step, y = int(i / columns) * Step;
            c.x0 = std::min(c.x0, x);
            c.y0 = std::min(c.y0, y);
            c.x1 = std::max(c.x1, x);
            c.y1 = std::max(c.y1, y);
        }
        if (moved == 0)
            c.x0 = c.y0 = 0;
        c.share = a.empty() ? 0.0 : double(moved) / double(a.size());
        return c;
    }

    void Dump(const std::vector<unsigned>& picture, double t)
    {
        char name[64];
        std::snprintf(name, sizeof name, "/watch%02d_%06.0f.ppm", m_Runs, t * 1000.0);
        Dump(picture, m_Columns, name);
    }

    void Dump(const std::vector<unsigned>& picture, int columns, const char* name)
    {
        if (m_DumpFolder.empty() || columns <= 0 || picture.empty())
            return;
        std::ofstream out(m_DumpFolder + name, std::ios::binary);
        const size_t rows = picture.size() / size_t(columns);
        out << "P6\n" << columns << " " << rows << "\n255\n";
        for (size_t i = 0; i < rows * size_t(columns); ++i) {
            const char rgb[3] = {char((picture[i] >> 16) & 255u), char((picture[i] >> 8) & 255u), char(picture[i] & 255u)};
            out.write(rgb, 3);
        }
    }

    // Every fourth pixel of every fourth row of the root window.
    std::vector<unsigned> Sample()
    {
        XWindowAttributes attr{};
        XGetWindowAttributes(m_Display, DefaultRootWindow(m_Display), &attr);
        std::vector<unsigned> out = Sample(Box{0, 0, attr.width, attr.height});
        if (!out.empty())
            m_Columns = (attr.width + Step - 1) / Step;
        return out;
    }

    // A rectangle of the screen, in pixels (x1, y1 excluded).
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int Columns() const { return (x1 - x0 + Step - 1) / Step; }
    };

    // Every fourth pixel of every fourth row of box.
    std::vector<unsigned> Sample(const Box& box)
    {
        std::vector<unsigned> out;
        if (box.x1 <= box.x0 || box.y1 <= box.y0)
            return out;
        XImage* image = XGetImage(m_Display, DefaultRootWindow(m_Display), box.x0, box.y0, unsigned(box.x1 - box.x0),
                                  unsigned(box.y1 - box.y0), AllPlanes, ZPixmap);
        if (!image)
            return out;
        out.reserve(size_t(box.Columns()) * size_t((box.y1 - box.y0 + Step - 1) / Step));
        for (int y = 0; y < box.y1 - box.y0; y += Step)
            for (int x = 0; x < box.x1 - box.x0; x += Step)
                out.push_back(unsigned(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return out;
    }

    // More than half a percent of the samples changed visibly.
    static bool Differs(const std::vector<unsigned>& a, const std::vector<unsigned>& b)
    {
        return a.size() != b.size() || MovedCount(a, b) * 200 > a.size();
    }

    static size_t MovedCount(const std::vector<unsigned>& a, const std::vector<unsigned>& b)
    {
        size_t changed = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            changed += Moved(a[i], b[i]);
        return changed;
    }

    // The program's top-level window: the largest viewable child of the
    // root naming pid as its process, else the largest viewable one.
    Window ProgramWindow(pid_t pid)
    {
        const Atom pidAtom = XInternAtom(m_Display, "_NET_WM_PID", True);
        Window rootOut = 0, parent = 0, *children = nullptr, best = 0, bestOwn = 0;
        unsigned count = 0;
        long area = 0, areaOwn = 0;
        if (!XQueryTree(m_Display, DefaultRootWindow(m_Display), &rootOut, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attr{};
            if (!XGetWindowAttributes(m_Display, children[i], &attr) || attr.map_state != IsViewable)
                continue;
            const long a = long(attr.width) * attr.height;
            bool own = false;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (pidAtom != None &&
                XGetWindowProperty(m_Display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data) {
                own = items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
                XFree(data);
            }
            if (a > area)
                area = a, best = children[i];
            if (own && a > areaOwn)
                areaOwn = a, bestOwn = children[i];
        }
        if (children)
            XFree(children);
        return bestOwn ? bestOwn : best;
    }

    Box Bounds(Window w)
    {
        XWindowAttributes attr{};
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(m_Display, w, &attr) ||
            !XTranslateCoordinates(m_Display, w, DefaultRootWindow(m_Display), 0, 0, &x, &y, &child))
            return Box{};
        XWindowAttributes root{};
        XGetWindowAttributes(m_Display, DefaultRootWindow(m_Display), &root);
        return Box{std::max(0, x), std::max(0, y), std::min(root.width, x + attr.width),
                   std::min(root.height, y + attr.height)};
    }

    // The largest viewable window without children below w whose area is at
    // least least (an OpenGL view of its own); best stays as it is when none.
    void LargestLeaf(Window w, long least, long& bestArea, Window& best)
    {
        Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_Display, w, &rootOut, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attr{};
            if (!XGetWindowAttributes(m_Display, children[i], &attr) || attr.map_state != IsViewable)
                continue;
            const long a = long(attr.width) * attr.height;
            if (a < least)
                continue;
            Window* below = nullptr;
            unsigned belowCount = 0;
            XQueryTree(m_Display, children[i], &rootOut, &parent, &below, &belowCount);
            if (below)
                XFree(below);
            if (belowCount == 0 && a > bestArea)
                bestArea = a, best = children[i];
            else
                LargestLeaf(children[i], least, bestArea, best);
        }
        if (children)
            XFree(children);
    }

    // The centre of the view inside box (screen pixels): the middle of the
    // largest connected patch of samples that the first paint's picture
    // changed there (the data drawn, which every program frames in its view),
    // or the middle of box when that patch is small.
    std::pair<int, int> ViewCentre(const Box& box, const std::vector<unsigned>& shown,
                                   const std::vector<unsigned>& before) const
    {
        const int columns = std::max(1, m_Columns), rows = int(shown.size()) / columns;
        const int c0 = box.x0 / Step, c1 = std::min(columns, (box.x1 + Step - 1) / Step);
        const int r0 = box.y0 / Step, r1 = std::min(rows, (box.y1 + Step - 1) / Step);
        auto changed = [&](int c, int r) {
            const size_t i = size_t(r) * size_t(columns) + size_t(c);
            return i < before.size() && Moved(shown[i], before[i]);
        };
        std::vector<char> seen(shown.size(), 0);
        size_t bestCount = 0;
        Box best;
        std::vector<std::pair<int, int>> stack;
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) {
                if (seen[size_t(r) * size_t(columns) + size_t(c)] || !changed(c, r))
                    continue;
                size_t count = 0;
                Box patch{c, r, c, r};
                stack.assign(1, {c, r});
                seen[size_t(r) * size_t(columns) + size_t(c)] = 1;
                while (!stack.empty()) {
                    const auto [x, y] = stack.back();
                    stack.pop_back();
                    ++count;
                    patch = Box{std::min(patch.x0, x), std::min(patch.y0, y), std::max(patch.x1, x), std::max(patch.y1, y)};
                    for (int ny = y - 1; ny <= y + 1; ++ny)
                        for (int nx = x - 1; nx <= x + 1; ++nx) {
                            if (nx < c0 || nx >= c1 || ny < r0 || ny >= r1)
                                continue;
                            char& s = seen[size_t(ny) * size_t(columns) + size_t(nx)];
                            if (!s && changed(nx, ny)) {
                                s = 1;
                                stack.emplace_back(nx, ny);
                            }
                        }
                }
                if (count > bestCount)
                    bestCount = count, best = patch;
            }
        const size_t cells = size_t(std::max(0, c1 - c0)) * size_t(std::max(0, r1 - r0));
        if (bestCount * 16 < cells)
            return {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
        return {(best.x0 + best.x1) * Step / 2, (best.y0 + best.y1) * Step / 2};
    }

    // Waits for the picture in box to answer an event sent at t0: the first
    // change, the last one before it stayed still for the drive's quiet time,
    // and whether the picture then differs from start. A few samples that
    // change (a caret, a counter's digits) are not a new picture.
    DriveStep Await(const Box& box, const std::vector<unsigned>& start, std::chrono::steady_clock::time_point t0,
                    std::vector<unsigned>& end, const char* dumpName, double timeoutMs)
    {
        DriveStep step;
        std::vector<unsigned> last = start;
        double lastChange = 0.0;
        bool dumpedFirst = false;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            std::vector<unsigned> now = Sample(box);
            const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (MovedCount(now, last) > 16) {
                if (step.changes++ == 0)
                    step.firstMs = t;
                lastChange = step.lastMs = t;
                last.swap(now);
                if (!dumpedFirst && dumpName) {
                    Dump(last, box.Columns(), (std::string(dumpName) + "_first.ppm").c_str());
                    dumpedFirst = true;
                }
            }
            if (step.changes > 0 ? t - lastChange >= m_Drive.quietMs : t >= timeoutMs)
                break;
            if (t >= 4 * timeoutMs)
                break;  // never still
        }
        step.reacted = step.changes > 0 && Differs(last, start);
        if (dumpName)
            Dump(last, box.Columns(), (std::string(dumpName) + "_last.ppm").c_str());
        end.swap(last);
        return step;
    }

    // The drive after the first paint: pointer to the view's centre, a drag
    // in steps, a release, then wheel notches (half in, half out), each
    // timed by Await over the program's window.
    void DriveView(pid_t pid, const std::vector<unsigned>& shown, const std::vector<unsigned>& before,
                   ScreenRun& result)
    {
        const Window top = ProgramWindow(pid);
        if (!top)
            return;
        const Box window = Bounds(top);
        const long windowArea = long(window.x1 - window.x0) * (window.y1 - window.y0);
        long area = 0;
        Window view = top;
        LargestLeaf(top, windowArea / 8, area, view);
        const auto [cx, cy] = ViewCentre(Bounds(view), shown, before);
        result.viewX = cx, result.viewY = cy;
        result.boxX0 = window.x0, result.boxY0 = window.y0, result.boxX1 = window.x1, result.boxY1 = window.y1;
        char name[64];
        auto named = [&](const char* what, int i) {
            std::snprintf(name, sizeof name, "/watch%02d_%s%02d", m_Runs, what, i);
            return m_DumpFolder.empty() ? nullptr : name;
        };
        std::vector<unsigned> picture = Sample(window);
        // The pointer's arrival and the button's press need not draw
        // anything: a short wait for what they may draw.
        const double brief = std::min(m_Drive.timeoutMs, 4 * m_Drive.quietMs);
        auto send = [&](auto&& event, const char* what, int i, double timeoutMs) {
            const auto t0 = std::chrono::steady_clock::now();
            event();
            XFlush(m_Display);
            std::vector<unsigned> end;
            const DriveStep step = Await(window, picture, t0, end, named(what, i), timeoutMs);
            picture.swap(end);
            return step;
        };
        send([&] { XTestFakeMotionEvent(m_Display, -1, cx, cy, CurrentTime); }, "hover", 0, brief);
        if (m_Drive.steps > 0) {
            send([&] { XTestFakeButtonEvent(m_Display, unsigned(m_Drive.button), True, CurrentTime); }, "press", 0,
                 brief);
            for (int i = 1; i <= m_Drive.steps; ++i)
                result.rotate.push_back(send(
                    [&] { XTestFakeMotionEvent(m_Display, -1, cx + i * m_Drive.dx, cy + i * m_Drive.dy, CurrentTime); },
                    "rotate", i, m_Drive.timeoutMs));
            result.release = send([&] { XTestFakeButtonEvent(m_Display, unsigned(m_Drive.button), False, CurrentTime); },
                                  "release", 0, m_Drive.timeoutMs);
        }
        for (int i = 0; i < m_Drive.notches; ++i)
            result.zoom.push_back(send(
                [&] {
                    const unsigned wheel = i < (m_Drive.notches + 1) / 2 ? 4u : 5u;
                    XTestFakeButtonEvent(m_Display, wheel, True, CurrentTime);
                    XTestFakeButtonEvent(m_Display, wheel, False, CurrentTime);
                },
                "zoom", i + 1, m_Drive.timeoutMs));
    }

    static double CpuSeconds(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            return 0.0;
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        double ticks = 0.0;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i >= 14)
                ticks += std::atof(field.c_str());  // user and system time
        return ticks / double(sysconf(_SC_CLK_TCK));
    }

    // Bytes the process has read through system calls so far.
    static double BytesRead(pid_t pid)
    {
        std::ifstream io("/proc/" + std::to_string(pid) + "/io");
        for (std::string line; std::getline(io, line);)
            if (line.rfind("rchar:", 0) == 0)
                return std::atof(line.c_str() + 6);
        return 0.0;
    }

    static double PeakMb(pid_t pid)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::atof(line.c_str() + 6) / 1024.0;
        return 0.0;
    }

    static void End(pid_t pid)
    {
        kill(pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }

    Display* m_Display;
    int m_Columns = 0;
    int m_Runs = 0;
    std::string m_DumpFolder;
    ScreenDrive m_Drive;
};
