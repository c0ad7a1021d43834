/*
 * Sessions and queues as a program sees them: a program file of the
 * machine started as a child session (decided by content, without an
 * execute bit), its inputs split at blanks and never seen by a shell, the
 * variables it gets, the termination notice in the queue and the wait for
 * it, the codes of files that cannot be started and of the queue calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "machine.h"
#include "os2.h"
#include "run_util.h"

namespace {

const char QUEUE[] = "\\QUEUES\\TESTQ";

class Sessions : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_ = std::make_unique<TestMachine>();
        os2::machine_use(machine_->dir());
        machine_->put("C:\\PROG\\CHILD.VRL", read_file(SESS_CHILD_BIN));
        ASSERT_EQ(DosCreateQueue(&queue_, QUE_FIFO, QUEUE), NO_ERROR);
    }
    void TearDown() override {
        DosCloseQueue(queue_);
        machine_.reset();
    }

    /* Starts program with inputs as a child that tells QUEUE of its end. */
    USHORT start(const char* program, const char* inputs, const char* queue = QUEUE,
                 USHORT length = STARTDATA_FULL_LENGTH) {
        STARTDATA sd;
        memset(&sd, 0, sizeof sd);
        sd.Length = length;
        sd.Related = SSF_RELATED_CHILD;
        sd.PgmName = const_cast<char*>(program);
        sd.PgmInputs = (PBYTE)inputs;
        sd.TermQ = (PBYTE)queue;
        sd.PgmControl = SSF_CONTROL_NOAUTOCLOSE;
        return DosStartSession(&sd, &session_, &pid_);
    }

    /* Waits for the notice; fills notice_ and frees its segment. */
    USHORT wait_notice(UCHAR wait = DCWW_WAIT) {
        QUEUERESULT result;
        USHORT length = 0;
        PVOID buf = nullptr;
        BYTE priority = 0;
        USHORT rc = DosReadQueue(queue_, &result, &length, &buf, 0, wait, &priority, 0);
        if (rc != NO_ERROR)
            return rc;
        EXPECT_EQ(length, sizeof(TERMNOTICE));
        EXPECT_EQ(result.usEventCode, 0);
        memcpy(&notice_, buf, sizeof notice_);
        EXPECT_NE(SELECTOROF(buf), 0);
        EXPECT_EQ(DosFreeSeg(SELECTOROF(buf)), NO_ERROR);
        return rc;
    }

    std::string child_out() const { return read_file(machine_->dir() + "/child.out"); }

    std::unique_ptr<TestMachine> machine_;
    HQUEUE queue_ = 0;
    USHORT session_ = 0;
    PID pid_ = 0;
    TERMNOTICE notice_{};
};

TEST_F(Sessions, ChildGetsItsInputsAsWordsAndTheMachine) {
    setenv("OS2_KEYS", "/nonexistent/keys", 1);
    ASSERT_EQ(start("c:\\prog\\child.vrl", "KRYX  A:\\ $HOME a;b\t'q r'"), NO_ERROR);
    unsetenv("OS2_KEYS");
    ASSERT_EQ(wait_notice(), NO_ERROR);
    EXPECT_EQ(notice_.idSession, session_);
    EXPECT_EQ(notice_.usResultCode, 0);
    /* No shell: "$HOME", ";" and quotes are passed as they are. */
    EXPECT_EQ(child_out(), "arg KRYX\narg A:\\\narg $HOME\narg a;b\narg 'q\narg r'\n"
                           "OS2_PROGRAM=C:\\prog\\child.vrl\n"
                           "OS2_KEYS=(unset)\nOS2_FAULTS=(unset)\n");
}

TEST_F(Sessions, ReadingTheQueueWaitsForTheEndAndGivesTheResult) {
    ASSERT_EQ(start("C:\\PROG\\CHILD.VRL", "sleep exit=7"), NO_ERROR);
    EXPECT_EQ(child_out(), "") << "the child is still asleep";
    ASSERT_EQ(wait_notice(), NO_ERROR);
    EXPECT_EQ(notice_.usResultCode, 7);
    EXPECT_NE(child_out().find("arg exit=7"), std::string::npos);
    /* One notice per child: the queue is empty now, and nothing else will come. */
    EXPECT_EQ(wait_notice(DCWW_NOWAIT), ERROR_QUE_EMPTY);
    EXPECT_EQ(wait_notice(DCWW_WAIT), ERROR_QUE_EMPTY);
}

TEST_F(Sessions, ScriptNamingItsInterpreterRunsWithoutExecuteBit) {
    machine_->put("C:\\PROG\\RUN.CMD", "#!/bin/sh\necho \"$1 $2\" > \"$OS2_MACHINE/child.out\"\n");
    ASSERT_EQ(start("C:\\PROG\\RUN.CMD", "one two"), NO_ERROR);
    ASSERT_EQ(wait_notice(), NO_ERROR);
    EXPECT_EQ(child_out(), "one two\n");
}

/* A child works in the host folder of its own directory, never in the
 * folder the parent was started from: what it writes by a relative host
 * path lands on the machine, beside it. The disk put in A: by os2vm insert
 * while this program runs is seen at the start. */
TEST_F(Sessions, ChildWorksInTheHostFolderOfItsDirectory) {
    const char* script = "#!/bin/sh\npwd -P > \"$OS2_MACHINE/where.out\"\n: > REL.TXT\n";
    machine_->put("C:\\PROG\\WHERE.CMD", script);
    std::string disk = machine_->disk("where", {});
    write_file(disk + "/WHERE.CMD", script);
    machine_->insert(disk);
    struct Case {
        const char* program;
        std::string folder;
    } cases[] = {
        {"C:\\PROG\\WHERE.CMD", machine_->host("C:\\PROG")},
        {"a:\\where.cmd", disk},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(start(c.program, ""), NO_ERROR) << c.program;
        ASSERT_EQ(wait_notice(), NO_ERROR);
        EXPECT_EQ(notice_.usResultCode, 0);
        std::string folder = std::filesystem::canonical(c.folder).string();
        EXPECT_EQ(read_file(machine_->dir() + "/where.out"), folder + "\n") << c.program;
        EXPECT_TRUE(std::filesystem::exists(folder + "/REL.TXT")) << c.program;
    }
}

TEST_F(Sessions, FilesThatCannotBeStarted) {
    machine_->put("C:\\PROG\\OS2.EXE", "MZ\x90\x00 an OS/2 program");
    machine_->put("C:\\PROG\\EMPTY.EXE", "");
    machine_->put("C:\\PROG\\NOINT.CMD", "#!/nonexistent/interpreter\n");
    struct Case {
        const char* program;
        const char* queue;
        USHORT length;
        USHORT rc;
    } cases[] = {
        {"C:\\PROG\\MISSING.EXE", QUEUE, STARTDATA_FULL_LENGTH, ERROR_FILE_NOT_FOUND},
        {"C:\\NODIR\\CHILD.VRL", QUEUE, STARTDATA_FULL_LENGTH, ERROR_PATH_NOT_FOUND},
        {"C:\\PROG", QUEUE, STARTDATA_FULL_LENGTH, ERROR_ACCESS_DENIED},
        {"C:\\PROG\\OS2.EXE", QUEUE, STARTDATA_FULL_LENGTH, ERROR_BAD_EXE_FORMAT},
        {"C:\\PROG\\EMPTY.EXE", QUEUE, STARTDATA_FULL_LENGTH, ERROR_BAD_EXE_FORMAT},
        {"C:\\PROG\\NOINT.CMD", QUEUE, STARTDATA_FULL_LENGTH, ERROR_BAD_EXE_FORMAT},
        {"Q:\\CHILD.VRL", QUEUE, STARTDATA_FULL_LENGTH, ERROR_INVALID_DRIVE},
        {"C:\\PROG\\CHILD.VRL", "\\QUEUES\\NOSUCH", STARTDATA_FULL_LENGTH,
         ERROR_QUE_NAME_NOT_EXIST},
        {"C:\\PROG\\CHILD.VRL", QUEUE, 10, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(start(c.program, "x", c.queue, c.length), c.rc);
    }
    /* Nothing was started, so nothing will arrive. */
    EXPECT_EQ(wait_notice(DCWW_WAIT), ERROR_QUE_EMPTY);
    EXPECT_EQ(child_out(), "");
}

TEST_F(Sessions, QueueCalls) {
    HQUEUE other = 0;
    for (const char* bad : {"QUEUES\\X", "\\QUEUES\\", "\\PIPE\\X", ""})
        EXPECT_EQ(DosCreateQueue(&other, QUE_FIFO, bad), ERROR_QUE_INVALID_NAME) << bad;
    EXPECT_EQ(DosCreateQueue(&other, QUE_FIFO, "\\queues\\testq"), ERROR_QUE_DUPLICATE);
    EXPECT_EQ(DosCreateQueue(&other, 7, "\\QUEUES\\OTHER"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(DosCreateQueue(&other, QUE_LIFO, "\\QUEUES\\OTHER"), NO_ERROR);
    EXPECT_NE(other, queue_);
    EXPECT_EQ(DosCloseQueue(other), NO_ERROR);
    EXPECT_EQ(DosCloseQueue(other), ERROR_QUE_INVALID_HANDLE);
    QUEUERESULT result;
    USHORT length = 0;
    PVOID buf = nullptr;
    BYTE priority = 0;
    EXPECT_EQ(DosReadQueue(other, &result, &length, &buf, 0, DCWW_NOWAIT, &priority, 0),
              ERROR_QUE_INVALID_HANDLE);
}

TEST_F(Sessions, ChildTellsTheQueueOfItsNameWhenItEnds) {
    ASSERT_EQ(start("C:\\PROG\\CHILD.VRL", "exit=3"), NO_ERROR);
    ASSERT_EQ(DosCloseQueue(queue_), NO_ERROR);
    ASSERT_EQ(DosCreateQueue(&queue_, QUE_FIFO, QUEUE), NO_ERROR);
    /* The new queue of the same name hears of the child that was started for the name. */
    ASSERT_EQ(wait_notice(), NO_ERROR);
    EXPECT_EQ(notice_.usResultCode, 3);
}

} // namespace
