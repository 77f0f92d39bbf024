#pragma once
// Scripted answers for tests: what the "user" answers to each message box and
// file dialog, and what the user does in each modal dialog, consumed in the
// order the program asks. A question with no answer left raises
// VtnUiScriptError (and is recorded), so a test never passes on a dialog it
// did not expect. Every message box and file dialog shown is recorded too.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/VtnFileDialog.h"

class VtnDialog;
class VtnDialogDriver;

class VtnUiScript {
public:
    using Session = std::function<void(VtnDialogDriver&)>;

    struct ShownMessage {
        std::string text;
        std::string caption;
        unsigned type = 0;
        int answer = 0;
    };

    // The next message box is answered with answer (IDOK, IDYES, ...); when
    // expectedText is given, the box's text must contain it.
    void AnswerMessageBox(int answer, std::string expectedText = {});
    // The next file dialog ends with result; with IDOK the paths are chosen
    // with the given filter (1-based).
    void AnswerFileDialog(int result, std::vector<std::string> paths = {}, int filterIndex = 1);
    // The next modal dialog runs this session; it must end the dialog. When
    // templateId is not 0, the dialog must be that template.
    void RunDialog(Session session, int templateId = 0);

    // For backends.
    int TakeMessageBoxAnswer(const std::string& text, const std::string& caption, unsigned type);
    int TakeFileDialogAnswer(VtnFileDialogRequest& request);
    Session TakeSession(const VtnDialog& dialog);
    bool HasSession() const { return !m_sessions.empty(); }

    const std::vector<ShownMessage>& Messages() const { return m_messages; }
    const std::vector<VtnFileDialogRequest>& FileDialogs() const { return m_fileDialogs; }
    const std::vector<std::string>& Failures() const { return m_failures; }
    // Answers and sessions scripted but never asked for.
    size_t Unconsumed() const { return m_boxes.size() + m_files.size() + m_sessions.size(); }
    // Records a failure and raises VtnUiScriptError.
    [[noreturn]] void Fail(const std::string& what);

private:
    struct BoxAnswer {
        int answer;
        std::string expected;
    };
    struct FileAnswer {
        int result;
        std::vector<std::string> paths;
        int filterIndex;
    };
    struct SessionEntry {
        Session session;
        int templateId;
    };
    std::deque<BoxAnswer> m_boxes;
    std::deque<FileAnswer> m_files;
    std::deque<SessionEntry> m_sessions;
    std::vector<ShownMessage> m_messages;
    std::vector<VtnFileDialogRequest> m_fileDialogs;
    std::vector<std::string> m_failures;
};
