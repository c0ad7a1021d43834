/*
 * DosCreateQueue, DosReadQueue and DosCloseQueue over the queue table of
 * this process (sess_state.h). An element read is handed to the program
 * in a segment of its own, as the system does, which the program frees.
 */
#include "proc/proc_call.h"
#include "proc/selectors.h"
#include "sess/sess_state.h"

#include <cstring>
#include <vector>

namespace sess {

namespace {

std::vector<Queue> queues;
HQUEUE next_handle = 1;

} // namespace

/* The open queue with a handle, or null. */
Queue* queue_by_handle(HQUEUE handle) {
    for (Queue& q : queues)
        if (q.handle == handle)
            return &q;
    return nullptr;
}

/* The open queue of a name (any case), or null. */
Queue* queue_by_name(const std::string& name) {
    std::string key = proc::upper(name);
    for (Queue& q : queues)
        if (q.name == key)
            return &q;
    return nullptr;
}

/* A new queue; null when every handle is in use. */
Queue* queue_add(const std::string& name, USHORT order) {
    if (queues.size() >= 0xFFFE)
        return nullptr;
    while (next_handle == 0 || queue_by_handle(next_handle) != nullptr)
        next_handle++;
    Queue q;
    q.handle = next_handle++;
    q.name = proc::upper(name);
    q.order = order;
    queues.push_back(q);
    return &queues.back();
}

/* Drops a queue and what it holds. */
void queue_remove(HQUEUE handle) {
    for (size_t i = 0; i < queues.size(); i++)
        if (queues[i].handle == handle) {
            queues.erase(queues.begin() + static_cast<long>(i));
            return;
        }
}

} // namespace sess

using namespace sess;

namespace {

/* "\QUEUES\" and at least one more character, within a path's length. */
bool queue_name_ok(const std::string& name) {
    static const char prefix[] = "\\QUEUES\\";
    size_t n = sizeof prefix - 1;
    return name.size() > n && name.size() < CCHMAXPATH && proc::upper(name.substr(0, n)) == prefix;
}

/* The index in q.items of element n counted in the queue's order. */
size_t queue_position(const Queue& q, USHORT n) {
    return q.order == QUE_LIFO ? q.items.size() - 1 - n : n;
}

} // namespace

/* Creates a queue of this process, found by name by the sessions that write to it. */
USHORT DosCreateQueue(PHQUEUE phqueue, USHORT fQueueOrder, PCSZ pszQueueName) {
    std::string args = proc::quote(pszQueueName) + proc::format(" %u", fQueueOrder);
    USHORT rc;
    if (proc::fault("DosCreateQueue", pszQueueName, &rc))
        return proc::done("DosCreateQueue", args, rc);
    if (phqueue == nullptr || pszQueueName == nullptr || fQueueOrder > QUE_PRIORITY)
        return proc::done("DosCreateQueue", args, ERROR_INVALID_PARAMETER);
    if (!queue_name_ok(pszQueueName))
        return proc::done("DosCreateQueue", args, ERROR_QUE_INVALID_NAME);
    if (queue_by_name(pszQueueName) != nullptr)
        return proc::done("DosCreateQueue", args, ERROR_QUE_DUPLICATE);
    Queue* q = queue_add(pszQueueName, fQueueOrder);
    if (q == nullptr)
        return proc::done("DosCreateQueue", args, ERROR_NOT_ENOUGH_MEMORY);
    *phqueue = q->handle;
    return proc::done("DosCreateQueue", args + proc::format(" -> %u", q->handle), NO_ERROR);
}

/* Takes an element out of a queue, waiting for a child session's end when asked to. */
USHORT DosReadQueue(HQUEUE hqueue, PQUEUERESULT pqresc, PUSHORT pcbElement, PVOID* ppBuf,
                    USHORT usElement, UCHAR fWait, PBYTE pbElemPrty, HSEM hsem) {
    (void)hsem;
    std::string args = proc::format("%u %u %u", hqueue, usElement, fWait);
    USHORT rc;
    Queue* q = queue_by_handle(hqueue);
    if (proc::fault("DosReadQueue", q != nullptr ? q->name.c_str() : nullptr, &rc))
        return proc::done("DosReadQueue", args, rc);
    if (q == nullptr)
        return proc::done("DosReadQueue", args, ERROR_QUE_INVALID_HANDLE);
    if (pqresc == nullptr || pcbElement == nullptr || ppBuf == nullptr ||
        (fWait != DCWW_WAIT && fWait != DCWW_NOWAIT))
        return proc::done("DosReadQueue", args, ERROR_INVALID_PARAMETER);
    std::string name = q->name;
    children_collect(name, false);
    while (fWait == DCWW_WAIT && q->items.size() <= usElement && child_pending(name)) {
        children_collect(name, true);
        q = queue_by_handle(hqueue);
        if (q == nullptr)
            return proc::done("DosReadQueue", args, ERROR_QUE_INVALID_HANDLE);
    }
    if (q->items.empty())
        return proc::done("DosReadQueue", args, ERROR_QUE_EMPTY);
    if (usElement >= q->items.size())
        return proc::done("DosReadQueue", args, ERROR_QUE_ELEMENT_NOT_EXIST);
    size_t at = queue_position(*q, usElement);
    const Element& e = q->items[at];
    SEL sel = sel_create(e.data.empty() ? 1 : e.data.size());
    if (sel == 0)
        return proc::done("DosReadQueue", args, ERROR_NOT_ENOUGH_MEMORY);
    void* buf = os2_selector_address(sel);
    std::memcpy(buf, e.data.data(), e.data.size());
    *ppBuf = buf;
    *pcbElement = static_cast<USHORT>(e.data.size());
    pqresc->pidProcess = e.writer;
    pqresc->usEventCode = e.event;
    if (pbElemPrty != nullptr)
        *pbElemPrty = 0;
    q->items.erase(q->items.begin() + static_cast<long>(at));
    return proc::done("DosReadQueue", args + proc::format(" -> %u bytes", *pcbElement), NO_ERROR);
}

/* Closes a queue of this process. */
USHORT DosCloseQueue(HQUEUE hqueue) {
    std::string args = proc::format("%u", hqueue);
    USHORT rc;
    Queue* q = queue_by_handle(hqueue);
    if (proc::fault("DosCloseQueue", q != nullptr ? q->name.c_str() : nullptr, &rc))
        return proc::done("DosCloseQueue", args, rc);
    if (q == nullptr)
        return proc::done("DosCloseQueue", args, ERROR_QUE_INVALID_HANDLE);
    queue_remove(hqueue);
    return proc::done("DosCloseQueue", args, NO_ERROR);
}
