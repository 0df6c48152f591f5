#pragma once
// The Firebird client's object API as the database layer uses it: the master interface, status
// vectors and references that clean up after themselves, and errors turned into DbError. Only
// files of platform/db include this.
#include <firebird/Interface.h>
#include <ibase.h>

#include "platform/db/error.h"

namespace quorvel::db::fb {

using namespace Firebird;

IMaster* master();

// A status vector that is given back to the client library when it goes out of scope.
struct Status {
    ThrowStatusWrapper st{master()->getStatus()};
    ~Status() { st.dispose(); }
    ThrowStatusWrapper* operator&() { return &st; }
};

// Holds a reference-counted interface and releases it unless it was handed on.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* x) : p(x) {}
    Ref(Ref&& o) noexcept : p(o.take()) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) p->release();
    }
    T* operator->() const { return p; }
    T* get() const { return p; }
    T* take() {
        T* x = p;
        p = nullptr;
        return x;
    }
};

// Whether an error code means the attachment is gone (network, server shut down).
bool isConnectionLost(int gds);

// Whether a status vector reports the link failing: the attachment gone, or a call cancelled
// (the watch's cancel of a call the server did not answer in time).
bool isLinkLost(const ISC_STATUS* v);

// Whether a status vector reports a conflict with another transaction worth trying again.
bool isConflict(const ISC_STATUS* v);

DbError toDbError(const FbException& e);

}  // namespace quorvel::db::fb
