// What assistive tools (screen readers, through ATK and AT-SPI) see of a
// self-painted window that acts as a link: role link, a name, a
// description, one action that does what a click or Enter does, and the
// visited state. wx on GTK offers no accessibility of its own, and a plain
// wx window reads as an unnamed panel.
#pragma once

#include <functional>
#include <string>

class wxWindow;
typedef struct _AtkObject AtkObject;

class CAccessibleLink
{
public:
    CAccessibleLink() = default;
    // The window keeps showing its object to tools after this one is gone,
    // but the action then does nothing.
    ~CAccessibleLink();
    CAccessibleLink(const CAccessibleLink&) = delete;
    CAccessibleLink& operator=(const CAccessibleLink&) = delete;

    // Gives `window` its accessible object. `activate` runs on the GUI
    // thread, from the event loop, never inside the tool's request: what it
    // does may open a message box.
    void Attach(wxWindow* window, std::function<void()> activate);

    // UTF-8. Tools are told of each change.
    void SetName(const std::string& name);
    void SetDescription(const std::string& description);
    void SetVisited(bool visited);

    // The object tools get for the window; null before Attach.
    AtkObject* Object() const { return m_pObject; }

    // The name of the one action.
    static constexpr const char* ACTION_NAME = "click";

private:
    AtkObject* m_pObject = nullptr;
};

// Tells tools that `label` names `control` (an edit box, a choice or a
// table beside its label): both are related, and the control takes the label's text as
// its name. Called again after the label's text changes.
void LabelForTools(wxWindow* label, wxWindow* control);

// What tools read after a control's name: for a text, the line beside it
// that tells more (UTF-8; empty: none).
void DescribeForTools(wxWindow* window, const std::string& description);

// A self-painted chart: role chart, a name and a description that says in
// words what the picture shows (UTF-8).
void DescribeChartForTools(wxWindow* window, const std::string& name, const std::string& description);
