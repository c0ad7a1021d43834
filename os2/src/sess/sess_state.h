/*
 * The queues of this process and the child sessions that still have to
 * tell a queue of their end. Both live for the process; a child's notice
 * is written into its queue when the child is collected, which happens
 * when a program reads that queue.
 */
#pragma once

#include "os2.h"

#include <sys/types.h>

#include <deque>
#include <string>

namespace sess {

/* One element of a queue: its data and who wrote it. */
struct Element {
    std::string data;
    PID writer = 0;
    USHORT event = 0;
};

struct Queue {
    HQUEUE handle = 0;
    std::string name; /* upper case, "\QUEUES\..." */
    USHORT order = QUE_FIFO;
    std::deque<Element> items; /* in arrival order */
};

/* The open queue with a handle, or by name (any case); null when none. */
Queue* queue_by_handle(HQUEUE handle);
Queue* queue_by_name(const std::string& name);

/* A new queue; null when the table is full. */
Queue* queue_add(const std::string& name, USHORT order);
void queue_remove(HQUEUE handle);

/* Notes a started child whose end is told to the queue named queue ("" for none). */
void child_add(pid_t pid, USHORT session, const std::string& queue);

/* True while a child that will write to the queue named queue has not been collected. */
bool child_pending(const std::string& queue);

/*
 * Collects the children that have ended and writes their notices. With
 * wait, blocks until a child that writes to the queue named queue has
 * ended (returns at once when none is pending).
 */
void children_collect(const std::string& queue, bool wait);

} // namespace sess
