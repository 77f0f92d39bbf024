/*
 * Tests how running commands enter and leave a document's list, m_RunningCmds, and what is decided
 * from it. Construction adds a command and destruction removes it, while StopAll empties the list
 * even though commands may delete themselves or throw as they are stopped. The undo and redo
 * checks read permissions from the same list. The last test finds a document by walking up a chain
 * of window parents, with numbers in place of windows.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "scene/annotation/CmdNonMod.h"
#include "scene/document/DCompTree.h"

namespace {

class Cmd : public CmdNonMod {
public:
    explicit Cmd(DCompTree* doc, std::vector<Cmd*>* stopped = nullptr, bool selfDelete = false)
        : CmdNonMod(doc), m_Stopped(stopped), m_SelfDelete(selfDelete)
    {
    }
    // Records itself first, because nothing of the object may be touched after delete this. The
    // other branch throws, so StopAll has to swallow the exception and go on to the next command.
    void StopCommand() override
    {
        if (m_Stopped)
            m_Stopped->push_back(this);
        if (m_SelfDelete)
            delete this;
        else
            throw std::runtime_error("ignored by the loop");
    }
    std::vector<Cmd*>* m_Stopped;
    bool m_SelfDelete;
};

TEST(CmdNonMod, RegisteredOnceFromConstructionToDestruction)
{
    // Declared before the commands so that it outlives them: their destructors still take
    // themselves out of its list.
    DCompTree doc;
    {
        Cmd a(&doc);
        Cmd b(&doc);
        ASSERT_EQ(doc.m_RunningCmds.m_Count, 2u);
        EXPECT_EQ(doc.m_RunningCmds[0], &a);
        EXPECT_EQ(doc.m_RunningCmds[1], &b);
        {
            Cmd c(&doc);
            EXPECT_EQ(doc.m_RunningCmds.m_Count, 3u);
        }
        EXPECT_EQ(doc.m_RunningCmds.m_Count, 2u);
    }
    EXPECT_EQ(doc.m_RunningCmds.m_Count, 0u);
    // A command without a document is allowed and has no list to join or leave.
    Cmd none(nullptr);
    EXPECT_EQ(none.m_Document, nullptr);
}

TEST(CmdNonMod, TakenOutByTheCloseLoopUnregistersNothing)
{
    DCompTree doc;
    std::vector<Cmd*> stopped;
    Cmd* kept = new Cmd(&doc, &stopped, false);  // does not end itself
    // No pointer is kept, since StopAll ends this object's life. Its entry stopped[1] dangles
    // afterwards, so only the entries around it are compared.
    new Cmd(&doc, &stopped, true);               // deletes itself
    Cmd other(&doc);
    other.m_Stopped = &stopped;
    other.m_SelfDelete = false;
    CmdNonMod::StopAll(doc);
    // Two of the three commands are still alive here, so it is StopAll that empties the list, not
    // their destructors.
    EXPECT_EQ(doc.m_RunningCmds.m_Count, 0u);
    ASSERT_EQ(stopped.size(), 3u);
    EXPECT_EQ(stopped[0], &other);  // last first
    EXPECT_EQ(stopped[2], kept);
    // A command registered after the loop stays when an old one dies.
    Cmd later(&doc);
    // This destructor runs for a command already taken out, and must not remove another's entry in
    // its place.
    delete kept;
    ASSERT_EQ(doc.m_RunningCmds.m_Count, 1u);
    EXPECT_EQ(doc.m_RunningCmds[0], &later);
}

TEST(CmdNonMod, UndoAndRedoFollowTheRunningCommands)
{
    DCompTree doc;
    // With no command running, the answer is simply the flag passed in.
    EXPECT_TRUE(CmdNonMod::UndoEnabled(doc, true));
    EXPECT_FALSE(CmdNonMod::UndoEnabled(doc, false));
    Cmd a(&doc);
    Cmd b(&doc);
    EXPECT_FALSE(CmdNonMod::UndoEnabled(doc, true));
    b.m_UndoAllowed = 1;
    // One permitting command is enough, even with false passed in and a still refusing. The redo
    // check below shows the same with the first command permitting instead of the last.
    EXPECT_TRUE(CmdNonMod::UndoEnabled(doc, false));
    EXPECT_FALSE(CmdNonMod::RedoEnabled(doc, true));
    a.m_RedoAllowed = 1;
    EXPECT_TRUE(CmdNonMod::RedoEnabled(doc, false));
}

TEST(CmdNonMod, DocumentOfTheFirstDocumentWindowUpTheChain)
{
    DCompTree doc, other;
    // Windows as numbers: 1 a dialog, its parent 2 a panel, 3 the child
    // frame (a document window), 4 the main frame; 10 a loose window.
    std::map<long, long> parent = {{1, 2}, {2, 3}, {3, 4}, {10, 0}};
    std::map<long, DCompTree*> documents = {{3, &doc}, {4, &other}};
    // An unknown window gets 0 from the map, which becomes null and ends the walk.
    auto parentOf = [&](void* w) -> void* { return reinterpret_cast<void*>(parent[reinterpret_cast<long>(w)]); };
    auto documentOf = [&](void* w) -> DCompTree* {
        const auto it = documents.find(reinterpret_cast<long>(w));
        return it == documents.end() ? nullptr : it->second;
    };
    // The walk goes 1, 2, 3 and stops there, so the nearer document wins over the one at 4.
    EXPECT_EQ(CmdNonMod::FindDocument(reinterpret_cast<void*>(1L), parentOf, documentOf), &doc);
    EXPECT_EQ(CmdNonMod::FindDocument(reinterpret_cast<void*>(4L), parentOf, documentOf), &other);
    EXPECT_EQ(CmdNonMod::FindDocument(reinterpret_cast<void*>(10L), parentOf, documentOf), nullptr);
    EXPECT_EQ(CmdNonMod::FindDocument(nullptr, parentOf, documentOf), nullptr);
}

}  // namespace
