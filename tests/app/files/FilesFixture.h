/*
 * Sets up and removes the surroundings of a file command test. The order matters: SetUp makes the
 * folder, points the settings variables into it, installs the window backend and only then creates
 * the document, and TearDown undoes this starting with the document. Tests build their inputs with
 * the file helpers and queue answers before running a command. Afterwards they look at the files,
 * the recorded messages and the component names.
 */
#pragma once
// The file command tests: a document in memory, the program's application
// object and user interface in memory (message boxes answered from a script
// and recorded), the window layer's in-memory backend for file dialogs, and
// a fresh folder for the files of each test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        m_Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnfiles-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so m_Dir holds the real folder name from here on.
        ASSERT_NE(::mkdtemp(m_Dir.data()), nullptr);
        // The old values are kept before the two variables are pointed into the test folder, so
        // that settings do not reach the user's own. m_Had tells an unset variable from an empty
        // one, since both are saved as "".
        for (int i = 0; i < 2; ++i) {
            const char* value = std::getenv(kNames[i]);
            m_Saved[i] = value ? value : "";
            m_Had[i] = value != nullptr;
        }
        ::setenv("XDG_CONFIG_HOME", (m_Dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_Dir + "/data").c_str(), 1);
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        // The raw pointer is taken before ownership moves to VtnUi; afterwards it is the fixture's
        // way to the script.
        m_Backend = backend.get();
        VtnUi::Install(std::move(backend));
        m_Doc = std::make_unique<DCompTree>();
    }
    void TearDown() override
    {
        // The document goes while the backend is still installed, the reverse of the order in
        // SetUp.
        m_Doc.reset();
        VtnUi::Install(nullptr);
        for (int i = 0; i < 2; ++i) {
            if (m_Had[i])
                ::setenv(kNames[i], m_Saved[i].c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
        // Gives the owner full access to the folder again, in case a test took it away; without
        // that remove_all could not empty it.
        std::filesystem::permissions(m_Dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(m_Dir);
    }

    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }
    // Binary mode keeps line ends such as "\r\n" exactly as given. The temporary stream is closed
    // at the end of the statement, so the file can be read straight away.
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Returns the raw bytes. A file that cannot be opened gives an empty string, the same as an
    // empty file.
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Runs a shell command and returns what it prints to standard output. pclose waits for the
    // command to end, so its effects are in place on return; the exit status is not passed on.
    static std::string Run(const std::string& command)
    {
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
        return output;
    }
    static std::string Python()
    {
        return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    }
    // The fallback is relative, so without VTN_TEST_DATA it depends on the folder the tests are
    // started from. The result ends in a slash and a file name can be appended directly.
    static std::string Data()
    {
        const char* root = std::getenv("VTN_TEST_DATA");
        return std::string(root ? root : "tests/data") + "/";
    }
    // An ASCII STL of a strip of rows x 2 triangles, plus degenerate facets
    // (three equal corners) that the reader leaves out.
    std::string StripStl(const std::string& name, int rows, int degenerate, double offset = 0.0)
    {
        std::string text = "solid strip\n";
        // Writes one facet from three corners in the plane z = 0; the offset is added to x only.
        auto facet = [&](double ax, double ay, double bx, double by, double cx, double cy) {
            text += "facet normal 0 0 1\nouter loop\n";
            text += "vertex " + std::to_string(ax + offset) + " " + std::to_string(ay) + " 0\n";
            text += "vertex " + std::to_string(bx + offset) + " " + std::to_string(by) + " 0\n";
            text += "vertex " + std::to_string(cx + offset) + " " + std::to_string(cy) + " 0\n";
            text += "endloop\nendfacet\n";
        };
        for (int i = 0; i < rows; ++i) {
            facet(0, i, 1, i, 1, i + 1);
            facet(0, i, 1, i + 1, 0, i + 1);
        }
        // These facets collapse to a point in the middle of a square. With 2 rows and 1 degenerate
        // facet the file holds 5 facets, of which 4 have an area.
        for (int i = 0; i < degenerate; ++i)
            facet(0.5, i + 0.5, 0.5, i + 0.5, 0.5, i + 0.5);
        text += "endsolid strip\n";
        Write(Path(name), text);
        return Path(name);
    }
    // The texts shown, in UTF-8.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const FakeUi::Shown& s : m_App.m_Ui.m_Shown)
            texts.push_back(VtnString(s.text.c_str()).ToUtf8());
        return texts;
    }
    // The components of a group, by name.
    static std::vector<std::string> Names(DGroup* group)
    {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i)
            names.push_back(group->m_Children[i]->GetName().ToUtf8());
        return names;
    }
    VtnUiScript& Script() { return m_Backend->Script(); }

    // The index into this list is shared with m_Saved and m_Had.
    static constexpr const char* kNames[2] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::string m_Saved[2];
    bool m_Had[2] = {false, false};
    std::string m_Dir;
    FakeAppScope m_App;
    // Not owned: it is valid from SetUp until TearDown uninstalls the backend.
    VtnUiMemoryBackend* m_Backend = nullptr;
    std::unique_ptr<DCompTree> m_Doc;
};
