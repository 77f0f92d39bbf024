#include "platform/ui/VtnUiScript.h"

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnFileFilter.h"
#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnUiIds.h"

namespace {
bool AnswerFits(int answer, unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    }
    return false;
}
}

void VtnUiScript::Fail(const std::string& what)
{
    m_failures.push_back(what);
    throw VtnUiScriptError(what);
}

void VtnUiScript::AnswerMessageBox(int answer, std::string expectedText)
{
    m_boxes.push_back({answer, std::move(expectedText)});
}

void VtnUiScript::AnswerFileDialog(int result, std::vector<std::string> paths, int filterIndex)
{
    m_files.push_back({result, std::move(paths), filterIndex});
}

void VtnUiScript::RunDialog(Session session, int templateId)
{
    m_sessions.push_back({std::move(session), templateId});
}

int VtnUiScript::TakeMessageBoxAnswer(const std::string& text, const std::string& caption, unsigned type)
{
    m_messages.push_back({text, caption, type, 0});
    if (m_boxes.empty())
        Fail("Message box shown with no scripted answer: \"" + text + "\"");
    BoxAnswer a = m_boxes.front();
    m_boxes.pop_front();
    if (!a.expected.empty() && text.find(a.expected) == std::string::npos)
        Fail("Message box \"" + text + "\" shown where one containing \"" + a.expected + "\" was expected");
    if (!AnswerFits(a.answer, type))
        Fail("Scripted answer " + std::to_string(a.answer) + " is not a button of the message box \"" + text + "\"");
    m_messages.back().answer = a.answer;
    return a.answer;
}

int VtnUiScript::TakeFileDialogAnswer(VtnFileDialogRequest& request)
{
    m_fileDialogs.push_back(request);
    if (m_files.empty())
        Fail("File dialog \"" + request.title + "\" shown with no scripted answer");
    FileAnswer a = m_files.front();
    m_files.pop_front();
    if (a.result != IDOK)
        return IDCANCEL;
    const VtnFileFilter filter(request.filter);
    if (filter.Count() && (a.filterIndex < 1 || a.filterIndex > int(filter.Count())))
        Fail("Scripted filter " + std::to_string(a.filterIndex) + " does not exist in the file dialog \"" + request.title +
             "\" (it has " + std::to_string(filter.Count()) + ")");
    if (a.paths.size() > 1 && !(request.flags & OFN_ALLOWMULTISELECT))
        Fail("Several files scripted for the file dialog \"" + request.title + "\", which takes one");
    request.paths = a.paths;
    request.chosenFilter = a.filterIndex;
    return IDOK;
}

VtnUiScript::Session VtnUiScript::TakeSession(const VtnDialog& dialog)
{
    if (m_sessions.empty())
        Fail("Modal " + dialog.Describe() + " opened with no scripted session");
    SessionEntry e = std::move(m_sessions.front());
    m_sessions.pop_front();
    if (e.templateId && e.templateId != dialog.TemplateId())
        Fail("Modal " + dialog.Describe() + " opened where template " + std::to_string(e.templateId) + " was expected");
    return e.session;
}
