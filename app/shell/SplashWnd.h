#pragma once
// SplashWnd: the picture shown while the program starts and loads its
// plug-ins, with what is loading and the product line. Input never closes it
// while loading (stages 1 and 2); at the final stage (0) a key or a click
// closes it and is swallowed, and it closes by itself after the time given.
#include <string>

#include <wx/frame.h>
#include <wx/timer.h>

class SplashWnd : public wxFrame {
public:
    enum Stage { Final = 0, Starting = 1, LoadingPlugin = 2 };

    // The splash, or null when disabled, one exists already, or creation failed.
    static SplashWnd* ShowSplashScreen(int bitmapId, wxWindow* parent);
    static SplashWnd* Current();
    static bool& Enabled();
    // Destroys the current splash.
    static void HideSplash();
    // The splash's input filter: true when it swallowed the event (a key or
    // button press at the final stage, which closes the splash).
    static bool PreTranslateAppMessage(bool keyOrButtonDown);

    void SetLoadingName(const std::string& fileName);
    void CloseAfter(int milliseconds);
    Stage GetStage() const { return m_Stage; }
    std::string StatusText() const;

private:
    SplashWnd(wxWindow* parent, const wxBitmap& picture);
    ~SplashWnd() override;
    void OnPaint(wxPaintEvent& e);
    void OnTimer(wxTimerEvent& e);

    wxBitmap m_Picture;
    Stage m_Stage = Starting;
    std::string m_Loading;
    wxTimer m_Timer;
};
