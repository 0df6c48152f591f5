/*
 * Takes a form through being shown, waited for, hidden and closed, and keeps the index that finds
 * its controls by name. show, hide and close change the form's own flags and report to the
 * session, which knows the top form. A wait in showModal watches those flags, so hiding the form
 * ends it just as closing does.
 */
#include "platform/ui/form.h"

#include <stdexcept>

#include "platform/log.h"
#include "platform/ui/picture.h"
#include "platform/ui/session.h"

namespace quorvel::ui {

Form::Form(Session& session, std::string name)
    : Control(nullptr, std::move(name), "form"), session_(&session), instance_(nextSerial()) {}

Form::~Form() = default;

void Form::registerControl(Control* c) {
    ++layout_;
    auto [it, inserted] = byName_.emplace(c->name(), c);
    if (!inserted) {
        log::error(session_->id(), "form " + name() + " has two controls named " + c->name());
        it->second = c;
    }
}

void Form::unregisterControl(Control* c) {
    ++layout_;
    auto it = byName_.find(c->name());
    // After a duplicate name the index points to the newer control; freeing the older one must
    // leave that entry alone.
    if (it != byName_.end() && it->second == c) byName_.erase(it);
}

std::uint64_t Form::nextSerial() {
    return ++session_->controlSerials_;
}

Control* Form::find(std::string_view n) {
    auto it = byName_.find(std::string(n));
    return it == byName_.end() ? nullptr : it->second;
}

Control* Form::showingTile(std::string_view n) {
    for (const auto& [name, c] : byName_)
        if (auto p = c->picture(); p && p->tile(n)) return c;
    return nullptr;
}

void Form::show() {
    if (closed_) return;
    shown_ = true;
    session_->formShown(*this);
    onShow();
}

ModalResult Form::showModal() {
    // A nested wait would return only after the outer one's form was closed, under a handler
    // that believes it is still open.
    if (waiting_) throw std::logic_error("form " + name() + " is already waiting to be closed");
    waiting_ = true;
    struct Waiting {
        bool& w;
        ~Waiting() { w = false; }
    } guard{waiting_};
    // Cleared before show, because onShow may already set a result and that one must survive.
    modalResult_ = ModalResult::none;
    show();
    session_->runUntil([this] { return closed_ || !shown_; });
    return modalResult_;
}

void Form::hide() {
    if (!shown_) return;
    const bool top = session_->topForm() == this;
    shown_ = false;
    session_->formHidden(*this);
    if (top) session_->uncovered();
}

void Form::close() {
    if (closed_) return;
    closed_ = true;
    const bool top = session_->topForm() == this;
    {
        // A destructor does this so that the form leaves the session even when onClose throws.
        // closed_ is already set, so a close() from inside onClose returns at once.
        struct Finish {
            Form* f;
            ~Finish() {
                f->shown_ = false;
                f->session_->formClosed(*f);
            }
        } finish{this};
        onClose();
    }
    // Outside the bookkeeping above: what the form below draws may fail like any handler.
    if (top) session_->uncovered();
}

void Form::fitToScreen(int widthMargin) {
    int sh = session_->screenHeight(), sw = session_->screenWidth();
    // A form without a size (0) is left alone. A height of 700 on a screen of 768 becomes 668; 600
    // stays, as 768 is not below 700.
    if (height() > 0 && sh < height() + 100) setHeight(sh - 100);
    if (width() > 0 && sw < width() + widthMargin) setWidth(sw - widthMargin);
}

}  // namespace quorvel::ui
