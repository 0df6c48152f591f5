#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ui/control.h"
#include "platform/ui/protocol.h"

namespace quorvel::ui {

class Session;

enum class ModalResult { none, ok, cancel };

// A screen. At most one live instance per form class and session: created on first use, shown,
// and discarded when closed, so the next use starts fresh. Controls are members of the form
// class; handlers are its methods.
class Form : public Control {
  public:
    // `name` is the name the browser and the pages use (facesso, fmesa, ...).
    Form(Session& session, std::string name);
    ~Form() override;

    Session& session() const { return *session_; }

    // Shows the form on top; the handler goes on at once.
    void show();
    // Shows the form on top and waits until it is closed or hidden; answers the result set with
    // setModalResult (none when nobody set one).
    //
    // The wait holds this session's thread, never a network thread: meanwhile the session handles
    // its next events in nested calls from here. What may run: the handlers of this form and of
    // forms shown above it, the timers of forms beneath it (the table map rebuilds on its tick and
    // frees the run-time controls it made), answers to questions, Session::call tasks. So across
    // this call the caller must not hold a pointer or reference to a run-time control (add<T>()),
    // to a list's selected item or to anything else another handler may replace; it re-reads them
    // afterwards. The caller's own form and its member controls stay valid: a closed form lives on
    // until the handlers that use it have returned.
    //
    // A form waits once: showModal on a form that is already waiting throws std::logic_error.
    ModalResult showModal();
    // Closes the form: it leaves the screen and the session. The object lives on until the
    // handlers that use it have returned.
    void close();
    // Takes the form off the screen without closing it.
    void hide();
    bool isShown() const { return shown_; }
    bool isClosed() const { return closed_; }
    void setModalResult(ModalResult r) { modalResult_ = r; }

    void setCaption(std::string_view text) { set("caption", json::string(text)); }
    std::string caption() const { return stringProp("caption"); }
    void setTitleBar(bool shown) { set("titleBar", shown); }
    // A close button in the title bar with this text; empty hides it.
    void setCloseButton(std::string_view text) { set("closeButton", json::string(text)); }
    // The button the browser's Back presses on this form, when it has no close button.
    void setBackButton(const Control& button) { set("back", json::string(button.name())); }
    // Shrinks a sized form to the browser screen: height to screen − 100 when it does not fit
    // with that margin, width to screen − widthMargin likewise.
    void fitToScreen(int widthMargin);

    Control* find(std::string_view name);
    // The control that shows a picture with a button `name` (Control::showPicture); null when none.
    Control* showingTile(std::string_view name);

    bool takesEvent(std::string_view e) const override {
        return e == wire::ev::close && !stringProp("closeButton").empty();
    }
    void handleEvent(const Event&) override { close(); }

  protected:
    // Lifecycle: once after creation, on every show, on close.
    virtual void onCreate() {}
    virtual void onShow() {}
    virtual void onClose() {}
    // The form above it left the screen (closed or hidden) and this one is on top again: a form
    // that shows what others change draws itself anew from the state here. While the stack
    // unwinds (Session::unwindTo) only the form it stops at is told.
    virtual void onUncovered() {}
    // A tap on a control this form drew earlier but has removed, hidden or disabled since: a
    // change another session pushed a moment before the tap arrived (the line a colleague marked a
    // moment ago, the "Enviar" a colleague's send left with nothing to send). The session offers it
    // only while this form is on top and nothing covers it; a form that still knows what that
    // control stood for answers it and returns true, the rest drop it (the default). The form must
    // only act on names it drew itself, and for a control that is still there, only tell: its
    // handler is not run.
    virtual bool lateClick(std::string_view control) { return false; }

  private:
    friend class Control;
    friend class Session;
    void registerControl(Control* c);
    void unregisterControl(Control* c);
    // A control began or stopped showing a picture: the form's buttons are others now.
    void pictureChanged() { ++layout_; }
    // Numbers the controls of every form of the session, so that a control made anew is never
    // taken for the one it replaces (in this form or in an earlier instance of it).
    std::uint64_t nextSerial();

    Session* session_;
    // This instance among the session's forms, and a count of its controls made and freed: while
    // both are as the browser last got them, the form has the same controls in the same order.
    std::uint64_t instance_ = 0;
    std::uint64_t layout_ = 0;
    std::unordered_map<std::string, Control*> byName_;
    bool shown_ = false;
    bool closed_ = false;
    bool created_ = false;
    bool waiting_ = false;  // in showModal
    ModalResult modalResult_ = ModalResult::none;
};

}  // namespace quorvel::ui
