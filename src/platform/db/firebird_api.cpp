/*
 * Turns the client library's status vectors into DbError. The message, SQLSTATE and leading code
 * come from one vector, while the conflict and link checks search all of it, so a cause listed
 * behind another code still sets its flag.
 */
#include "platform/db/firebird_api.h"

#include "platform/format.h"

namespace quorvel::db::fb {

IMaster* master() {
    return fb_get_master_interface();
}

bool isConnectionLost(int gds) {
    switch (gds) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_conn_lost:
        case isc_lost_db_connection:
        case isc_shutdown:
        case isc_att_shutdown:
            return true;
        default:
            return false;
    }
}

bool isLinkLost(const ISC_STATUS* v) {
    // Entries take two slots, a cstring three: from one at index 2, ++v and the loop's v += 2
    // reach the next tag at 5. A null vector gives false.
    for (; v && v[0] != isc_arg_end; v += 2) {
        if (v[0] == isc_arg_cstring) {
            ++v;  // length, pointer
            continue;
        }
        // A cancelled call counts here only; isConnectionLost stays false for it.
        if (v[0] == isc_arg_gds && (isConnectionLost(static_cast<int>(v[1])) || v[1] == isc_cancelled))
            return true;
    }
    return false;
}

bool isConflict(const ISC_STATUS* v) {
    // The engine reports a conflict as isc_deadlock or isc_lock_conflict followed by the detail
    // (update conflict, lock time-out): any of them anywhere in the vector counts.
    for (; v && v[0] != isc_arg_end; v += 2) {
        if (v[0] == isc_arg_cstring) {
            ++v;  // length, pointer
            continue;
        }
        if (v[0] != isc_arg_gds) continue;
        switch (v[1]) {
            case isc_deadlock:
            case isc_lock_conflict:
            case isc_update_conflict:
            case isc_lock_timeout:
                return true;
            default:
                break;
        }
    }
    return false;
}

DbError toDbError(const FbException& e) {
    char text[4096];
    master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    char state[8] = {0};
    const ISC_STATUS* v = e.getStatus()->getErrors();
    fb_sqlstate(state, v);
    // Zero when the vector does not start with an error code.
    int gds = (v && v[0] == isc_arg_gds) ? static_cast<int>(v[1]) : 0;
    // The time-out flag keeps its default, false, even for isc_cancelled.
    return DbError(sanitizeUtf8(text), state, gds, isConflict(v), isLinkLost(v));
}

}  // namespace quorvel::db::fb
