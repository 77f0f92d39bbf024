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
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

struct ScreenRun {
    bool ok = false;
    double firstPaintMs = 0.0;  // from the start of the process
    double peakMb = 0.0;        // the process's peak resident memory when it settled
    std::vector<ScreenChange> changes;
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
        std::vector<unsigned> candidate, previous;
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
        if (m_DumpFolder.empty() || m_Columns <= 0 || picture.empty())
            return;
        char name[64];
        std::snprintf(name, sizeof name, "/watch%02d_%06.0f.ppm", m_Runs, t * 1000.0);
        std::ofstream out(m_DumpFolder + name, std::ios::binary);
        const size_t rows = picture.size() / size_t(m_Columns);
        out << "P6\n" << m_Columns << " " << rows << "\n255\n";
        for (size_t i = 0; i < rows * size_t(m_Columns); ++i) {
            const char rgb[3] = {char((picture[i] >> 16) & 255u), char((picture[i] >> 8) & 255u), char(picture[i] & 255u)};
            out.write(rgb, 3);
        }
    }

    // Every fourth pixel of every fourth row of the root window.
    std::vector<unsigned> Sample()
    {
        std::vector<unsigned> out;
        const Window root = DefaultRootWindow(m_Display);
        XWindowAttributes attr{};
        XGetWindowAttributes(m_Display, root, &attr);
        XImage* image = XGetImage(m_Display, root, 0, 0, unsigned(attr.width), unsigned(attr.height), AllPlanes, ZPixmap);
        if (!image)
            return out;
        m_Columns = (attr.width + Step - 1) / Step;
        out.reserve(size_t(m_Columns) * size_t((attr.height + Step - 1) / Step));
        for (int y = 0; y < attr.height; y += Step)
            for (int x = 0; x < attr.width; x += Step)
                out.push_back(unsigned(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return out;
    }

    // More than half a percent of the samples changed visibly.
    static bool Differs(const std::vector<unsigned>& a, const std::vector<unsigned>& b)
    {
        if (a.size() != b.size())
            return true;
        size_t changed = 0;
        for (size_t i = 0; i < a.size(); ++i)
            changed += Moved(a[i], b[i]);
        return changed * 200 > a.size();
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
};
