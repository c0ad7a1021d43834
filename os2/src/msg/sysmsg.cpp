/*
 * Texts of the system message files (see sysmsg.h), written in code page
 * 850, each line ending with CR LF.
 */
#include "msg/sysmsg.h"

#include "msg/msgfile.h"
#include "os2.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// One row feeds both message files: text goes to the first and help to the second, under the same
// number. Both pointers must be set, because sys_stored reads each up to its null byte without
// testing for a null pointer. Each code should stand in one row only: of two rows with the same
// code the later would win in the files, while sysmsg_codes would list the code twice.
struct SysText {
    // Serves as the message number and as the index into both offset tables, so the highest code
    // decides how long the tables are. One very large code would make both files grow by 8 bytes
    // for every unused number below it.
    unsigned code;
    // Carries neither the SYSnnnn: prefix nor a closing "\n", since sys_stored adds the prefix and
    // the last line end; a "\n" at the end here would come out as an extra blank line. The bytes
    // are copied without any code page conversion, so a character beyond ASCII must already be
    // written here as its code page 850 byte.
    const char* text; /* the message; "\n" separates lines */
    // The "Action:" line is an ordinary part of the string and nothing adds it later, so a new row
    // has to bring its own, with the "\n" before it. The same rules on line ends and code page
    // hold as for text.
    const char* help; /* explanation and action */
};

/* By code; a code without a name in os2def.h yet is written as its number. */
const SysText sys_texts[] = {
    {ERROR_INVALID_FUNCTION, "The function asked for is not known to the system.",
     "The program asked the system for something it does not do.\nAction: Report the message "
     "to the supplier of the program."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file named.",
     "No file of that name is in the directory that was searched.\nAction: Check the name and "
     "the directory, then retry."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path named.",
     "A directory of the path does not exist.\nAction: Check each directory of the path, then "
     "retry."},
    {ERROR_TOO_MANY_OPEN_FILES, "The program has no file handle left to open another file.",
     "Every file handle of the process is in use.\nAction: Close other files, or raise the "
     "number of handles, then retry."},
    {ERROR_ACCESS_DENIED, "Access to the file or directory is denied.",
     "The file is read-only, is a directory, or is in use in a way that forbids this "
     "access.\nAction: Check the file's attributes and whether another program uses it."},
    {ERROR_INVALID_HANDLE, "The file handle is not valid.",
     "The handle given does not name an open file.\nAction: Report the message to the supplier "
     "of the program."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to complete the request.",
     "The system could not give the memory asked for.\nAction: End other programs, then "
     "retry."},
    {ERROR_INVALID_ACCESS, "The access code given is not valid.",
     "The program asked for an access mode the system does not know.\nAction: Report the "
     "message to the supplier of the program."},
    {ERROR_INVALID_DATA, "The data given is not valid.",
     "Data handed to the system is not in the expected form.\nAction: Report the message to "
     "the supplier of the program."},
    {14, "There is not enough storage to complete the request.",
     "The system ran out of storage for this operation.\nAction: End other programs, then "
     "retry."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive named.",
     "No drive with that letter exists on this system.\nAction: Check the drive letter, then "
     "retry."},
    {ERROR_CURRENT_DIRECTORY, "The current directory cannot be removed.",
     "A process uses the directory as its current directory.\nAction: Change to another "
     "directory first."},
    {ERROR_NOT_SAME_DEVICE, "The file cannot be moved to a different disk drive.",
     "A move or rename can only stay on one drive.\nAction: Copy the file to the other drive "
     "and delete the original."},
    {ERROR_NO_MORE_FILES, "There are no more files.",
     "No further file matches the name that was searched for.\nAction: None."},
    {ERROR_WRITE_PROTECT, "The disk is write-protected.",
     "The system cannot write to a write-protected disk.\nAction: Remove the write protection "
     "or use another disk, then retry."},
    {20, "The system cannot find the device named.",
     "The unit asked for is not known.\nAction: Check the device name, then retry."},
    {ERROR_NOT_READY, "The drive is not ready.",
     "There is no disk in the drive, or the drive door is open.\nAction: Insert a disk, close "
     "the drive door, then retry."},
    {22, "The device does not know the command.",
     "The device was given a command it does not support.\nAction: Retry; if the message "
     "comes again, check the device."},
    {ERROR_CRC, "Data error (cyclic redundancy check).",
     "The data read from the disk is damaged.\nAction: Retry; if the message comes again, use "
     "another copy of the disk."},
    {24, "The program gave a request of the wrong length.",
     "A request structure does not have the length the system expects.\nAction: Report the "
     "message to the supplier of the program."},
    {ERROR_SEEK, "The drive cannot find the area of the disk asked for.",
     "The drive could not position on the disk.\nAction: Retry; if the message comes again, "
     "use another disk."},
    {ERROR_NOT_DOS_DISK, "The disk is not formatted for this system.",
     "The system does not recognise the disk's format.\nAction: Use a disk formatted for this "
     "system."},
    {ERROR_SECTOR_NOT_FOUND, "The drive cannot find the sector asked for.",
     "Part of the disk could not be read.\nAction: Retry; if the message comes again, use "
     "another disk."},
    {28, "The printer is out of paper.",
     "The printer has no paper left.\nAction: Load paper, "
     "then retry."},
    {ERROR_WRITE_FAULT, "The system cannot write to the device.",
     "A write to the disk or device failed.\nAction: Retry; if the message comes again, check "
     "the disk or device."},
    {ERROR_READ_FAULT, "The system cannot read from the device.",
     "A read from the disk or device failed.\nAction: Retry; if the message comes again, check "
     "the disk or device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not working.",
     "The device reported a failure.\nAction: Check the device, then retry."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another process.",
     "Another process has the file open in a way that forbids this access.\nAction: End the "
     "other program or wait until it closes the file, then retry."},
    {ERROR_LOCK_VIOLATION, "A part of the file is locked by another process.",
     "Another process has locked the region that was to be read or written.\nAction: Wait, "
     "then retry."},
    {ERROR_WRONG_DISK, "The wrong disk is in the drive.",
     "The disk in the drive is not the one the system expects.\nAction: Insert the right disk, "
     "then retry."},
    {ERROR_SHARING_BUFFER_EXCEEDED, "Too many files are open for sharing.",
     "The system's table of shared files is full.\nAction: Close other files, then retry."},
    {ERROR_HANDLE_EOF, "The end of the file was reached.",
     "A read went past the end of the file.\nAction: None."},
    {ERROR_NOT_SUPPORTED, "The request is not supported.",
     "The network or device does not support this request.\nAction: Use another drive or "
     "device."},
    {65, "Network access is denied.",
     "The network refused the request.\nAction: Check your network permissions."},
    {ERROR_FILE_EXISTS, "The file exists.",
     "A file of that name is already there.\nAction: Choose another name, or delete the file "
     "first."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created.",
     "The name is in use, the directory is full, or the disk cannot be written.\nAction: "
     "Check the name and the disk, then retry."},
    {84, "The system has no more room for redirections.",
     "Too many network redirections are in use.\nAction: End other network uses, then retry."},
    {ERROR_INVALID_PARAMETER, "A parameter is not correct.",
     "A value handed to the system is outside what it accepts.\nAction: Report the message to "
     "the supplier of the program."},
    {89, "The system cannot start another process now.",
     "The system has no room for another process.\nAction: End other programs, then retry."},
    {ERROR_INTERRUPT, "The system call was interrupted.",
     "A signal interrupted the call before it completed.\nAction: Retry."},
    {99, "The device is in use by another process.",
     "Another process uses the device.\nAction: Wait, then retry."},
    {ERROR_DRIVE_LOCKED, "The disk is in use or locked by another process.",
     "Another process has locked the drive.\nAction: Wait until it releases the drive, then "
     "retry."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended.",
     "The other end of the pipe was closed.\nAction: None."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file named.",
     "The file or device could not be opened as asked.\nAction: Check the name and whether the "
     "file exists, then retry."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long.",
     "The name does not fit the buffer given for it.\nAction: Use a shorter name."},
    {ERROR_DISK_FULL, "There is not enough space on the disk.",
     "The disk has no room for the data to be written.\nAction: Delete files you no longer "
     "need, or use another disk, then retry."},
    {ERROR_NO_MORE_SEARCH_HANDLES, "The system has no search handle left.",
     "Too many directory searches are open.\nAction: End other programs, then retry."},
    {114, "The target handle is not valid.",
     "The handle given as the target is not open.\nAction: Report the message to the supplier "
     "of the program."},
    {ERROR_INVALID_CATEGORY, "The device control category is not correct.",
     "The device does not know the control category asked for.\nAction: Report the message to "
     "the supplier of the program."},
    {ERROR_INVALID_NAME, "The file name or volume label is not valid.",
     "The name contains characters that are not allowed, or has too many of them.\nAction: "
     "Correct the name, then retry."},
    {ERROR_INVALID_LEVEL, "The information level is not correct.",
     "The program asked for a level of information the system does not give.\nAction: Report "
     "the message to the supplier of the program."},
    {ERROR_NO_VOLUME_LABEL, "The disk has no volume label.",
     "No label was found on the disk.\nAction: Label the disk if a label is needed."},
    {ERROR_MOD_NOT_FOUND, "The system cannot find the module named.",
     "No dynamic link library of that name is in the directories of LIBPATH.\nAction: Check "
     "LIBPATH in CONFIG.SYS and whether the library is installed."},
    {ERROR_PROC_NOT_FOUND, "The system cannot find the entry point in the module.",
     "The library does not contain the entry the program asked for.\nAction: Install the "
     "right version of the library."},
    {ERROR_DIRECT_ACCESS_HANDLE, "The handle is open for direct disk access.",
     "The operation cannot be done on a handle opened for the whole disk.\nAction: Report the "
     "message to the supplier of the program."},
    {ERROR_NEGATIVE_SEEK, "The file pointer cannot be moved before the start of the file.",
     "A seek would have moved before the first byte.\nAction: Report the message to the "
     "supplier of the program."},
    {132, "The file pointer cannot be moved on a device or pipe.",
     "Devices and pipes have no position.\nAction: Report the message to the supplier of the "
     "program."},
    {ERROR_BUSY_DRIVE, "The drive is busy.",
     "Another operation is using the drive.\nAction: Wait, then retry."},
    {ERROR_BAD_PATHNAME, "The path name is not valid.",
     "The path is not in a form the system accepts.\nAction: Correct the path, then retry."},
    {ERROR_UNCERTAIN_MEDIA, "The disk in the drive may have been changed.",
     "The system cannot tell whether the disk is the one it had.\nAction: Check the disk, "
     "then retry."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a program that this system can run.",
     "The program file is damaged, or it is not a program file at all.\nAction: Install the "
     "program again, or start another program file."},
    {203, "The environment has no variable of that name.",
     "The variable searched for is not set.\nAction: Set the variable in CONFIG.SYS if it is "
     "needed."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name is too long for the file system.",
     "A name on this drive has at most eight characters, a dot and three more.\nAction: Use a "
     "shorter name."},
    {ERROR_META_EXPANSION_TOO_LONG, "The name made from the wildcard is too long.",
     "Replacing the wildcard characters gave a name that is too long.\nAction: Use a shorter "
     "name."},
    {ERROR_INVALID_SIGNAL_NUMBER, "The signal number is not valid.",
     "The program named a signal the system does not know.\nAction: Report the message to the "
     "supplier of the program."},
    {254, "The extended attribute name is not valid.",
     "The name of an extended attribute contains characters that are not allowed.\nAction: "
     "Report the message to the supplier of the program."},
    {ERROR_EA_LIST_INCONSISTENT, "The list of extended attributes is not consistent.",
     "The lengths in the list of extended attributes do not agree.\nAction: Report the "
     "message to the supplier of the program."},
    {ERROR_EAS_DIDNT_FIT, "The extended attributes do not fit in the buffer.",
     "The buffer given is too small for the extended attributes.\nAction: Report the message "
     "to the supplier of the program."},
    {ERROR_EA_FILE_CORRUPT, "The extended attribute file is damaged.",
     "The system's store of extended attributes on this disk is damaged.\nAction: Check the "
     "disk."},
    {ERROR_EA_TABLE_FULL, "The extended attribute table is full.",
     "No more extended attributes can be stored on this disk.\nAction: Remove extended "
     "attributes or files that are no longer needed."},
    {ERROR_INVALID_EA_HANDLE, "The extended attribute handle is not valid.",
     "The file's reference to its extended attributes is damaged.\nAction: Check the disk."},
    {ERROR_EAS_NOT_SUPPORTED, "The file system does not support extended attributes.",
     "Extended attributes cannot be kept on this drive.\nAction: Use another drive if the "
     "attributes must be kept."},
    {ERROR_MR_MSG_TOO_LONG, "The message does not fit in the buffer.",
     "The message was cut to the size of the buffer given.\nAction: None."},
    {ERROR_MR_MID_NOT_FOUND, "The message file has no message with that number.",
     "The message number is not in the message file.\nAction: Install the right message "
     "file."},
    {ERROR_MR_UN_ACC_MSGF, "The message file cannot be read.",
     "The message file could not be opened or read.\nAction: Check the message file, or "
     "install it again."},
    {ERROR_MR_INV_MSGF_FORMAT, "The message file is not in the right format.",
     "The message file is damaged or is not a message file.\nAction: Install the message file "
     "again."},
    {ERROR_MR_INV_IVCOUNT, "Too many insertion strings were given for the message.",
     "A message takes at most nine insertion strings.\nAction: Report the message to the "
     "supplier of the program."},
    {ERROR_MR_UN_PERFORM, "The message cannot be formed.",
     "The system could not put the message together.\nAction: Report the message to the "
     "supplier of the program."},
    {ERROR_QUE_DUPLICATE, "A queue of that name exists.",
     "Another process has created a queue with that name.\nAction: End the other program, "
     "then retry."},
    {ERROR_QUE_ELEMENT_NOT_EXIST, "The queue holds no element of that number.",
     "The element asked for is not in the queue.\nAction: Report the message to the supplier of "
     "the program."},
    {ERROR_QUE_INVALID_NAME, "The queue name is not valid.",
     "A queue name begins with \\QUEUES\\.\nAction: Report the message to the supplier of the "
     "program."},
    {ERROR_QUE_INVALID_HANDLE, "The queue handle is not valid.",
     "The handle does not name an open queue.\nAction: Report the message to the supplier of "
     "the program."},
    {ERROR_QUE_EMPTY, "The queue is empty.", "There is no element in the queue.\nAction: None."},
    {ERROR_QUE_NAME_NOT_EXIST, "No queue of that name exists.",
     "The queue named has not been created.\nAction: Start the program that creates it, then "
     "retry."},
    {ERROR_VIO_MODE, "The video mode is not supported.",
     "The display cannot be set to the mode asked for.\nAction: Use another display mode."},
    {ERROR_VIO_ROW, "The row is outside the screen.",
     "The screen has fewer rows than the row given.\nAction: Report the message to the "
     "supplier of the program."},
    {ERROR_VIO_COL, "The column is outside the screen.",
     "The screen has fewer columns than the column given.\nAction: Report the message to the "
     "supplier of the program."},
    {ERROR_INVALID_FREQUENCY, "The frequency of the tone is not valid.",
     "A tone must lie between 37 and 32767 hertz.\nAction: Report the message to the supplier "
     "of the program."},
    {396, "The system cannot find the country information file.",
     "The file COUNTRY.SYS named in CONFIG.SYS is missing.\nAction: Check the COUNTRY line of "
     "CONFIG.SYS."},
    {397, "The system cannot open the country information file.",
     "The country information file could not be opened.\nAction: Check the file named in "
     "the COUNTRY line of CONFIG.SYS."},
    {398, "The country code or code page is not in the country information file.",
     "No information is kept for that country and code page.\nAction: Choose another country "
     "or code page."},
    {399, "The country information was cut to the buffer's size.",
     "The buffer given is smaller than the country information.\nAction: None."},
    {ERROR_VIO_INVALID_PARMS, "A video parameter is not valid.",
     "A value handed to the video service is outside what it accepts.\nAction: Report the "
     "message to the supplier of the program."},
    {ERROR_SMG_START_IN_BACKGROUND, "The session was started in the background.",
     "The program was started but is not in the foreground.\nAction: Switch to it from the "
     "task list."},
    {ERROR_INVALID_CODE_PAGE, "The code page is not prepared on this system.",
     "Only the code pages named in the CODEPAGE line of CONFIG.SYS can be used.\nAction: Add "
     "the code page to the CODEPAGE line and restart the system."},
    {473, "The list of code pages was cut to the buffer's size.",
     "The buffer given is too small for all prepared code pages.\nAction: None."},
};

/* Turns "a\nb" into "a\r\nb\r\n" with the SYSnnnn: prefix. */
std::string sys_stored(unsigned code, const char* text) {
    // Large enough for any 32-bit code: "SYS" takes 3 bytes, the number at most 10, ": " takes 2
    // and the null byte 1, which makes 16.
    char prefix[16];
    // The number is padded to four digits and is not cut when it is longer: 2 gives "SYS0002: "
    // and 473 gives "SYS0473: ". The prefix becomes part of the stored text, so DosGetMessage
    // returns it with the message, and its nine characters count against the caller's buffer.
    std::snprintf(prefix, sizeof prefix, "SYS%04u: ", code);
    std::string out = prefix;
    // The prefix stands before the first line only; further lines follow without one. Code 2 with
    // "a\nb" becomes "SYS0002: a\r\nb\r\n", which is 9 + 1 + 2 + 1 + 2 = 15 bytes.
    for (const char* p = text; *p; p++) {
        // Each bare "\n" becomes CR LF, the line end the stored form requires. The rows must not
        // hold "\r\n" themselves, because the "\r" would be copied as it is and the result would
        // be "\r\r\n".
        if (*p == '\n')
            out += "\r\n";
        else
            out += *p;
    }
    // Ends the last line, which has no "\n" in the table. Even an empty string so gives a stored
    // text, the prefix and CR LF, and remains distinct from a number that has no text at all.
    return out + "\r\n";
}

/* Writes data to path whole: a temporary file, then a rename. */
bool sys_write(const std::string& path, const std::string& data, std::string& err) {
    // The temporary file lies in the same directory as the target, as in "OSO001.MSG.tmp" for
    // "OSO001.MSG". The rename below needs this, since it cannot move a file from one file system
    // to another.
    std::string tmp = path + ".tmp";
    // Mode "wb" creates the file or empties one left by an interrupted run, so no old bytes can
    // follow the new ones. The directory has to exist already, as fopen does not create it.
    FILE* f = std::fopen(tmp.c_str(), "wb");
    // Nothing has been opened at this point, so there is nothing to close, and the target has not
    // been touched. The message names the temporary file because that is the path the system
    // refused; the later failures name the target.
    if (!f) {
        err = tmp + ": " + std::strerror(errno);
        return false;
    }
    // The length comes from the string's size, not from a null byte: the offset table is full of
    // zero bytes, and a write that stopped at the first would lose nearly everything. A short
    // write is only noted in ok, so that the file is still closed before the function returns.
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose writes out what is still buffered, so a full disk may show up only here and its
    // result has to count. It stands to the left of && so that it runs even after a short write;
    // with the operands swapped, a failed write would leave the file open.
    ok = std::fclose(f) == 0 && ok;
    // The rename is tried only when every byte was written and the close succeeded. It replaces an
    // existing target in one step, so a program that opens the message file meanwhile gets either
    // the old file or the new one, and no half-written one.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        // The message is put together before the remove below, because that call may itself change
        // errno and hide the reason for the failure.
        err = path + ": " + std::strerror(errno);
        // Clears away the temporary file whether the write, the close or the rename failed. A
        // target that existed before the call keeps its old content.
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

// Gives the codes in the order of the table, with *count set at every call, so count must not be
// null. The array belongs to this function: callers only read it and must not free it. The codes
// have gaps between them, so a position in the array is not a message number.
const unsigned* sysmsg_codes(size_t* count) {
    // Static so that the pointer handed out stays good after the return; a local vector would free
    // its storage at that moment.
    static std::vector<unsigned> codes;
    // The list is filled by the first call, and later calls find it non-empty and reuse it.
    // Without this test each call would append the whole table again, and the growing vector could
    // move its storage away from pointers that callers already hold.
    if (codes.empty()) {
        for (const SysText& t : sys_texts)
            codes.push_back(t.code);
    }
    *count = codes.size();
    return codes.data();
}

// Both files are rebuilt whole from the table at each call and replace any files of those names in
// host_dir, so changes made to them by hand are lost. The folder must exist, since no step here
// creates it. On failure the result is false, and err holds the path and the system's reason.
bool write_system_message_files(const std::string& host_dir, std::string& err) {
    // The highest code is found by a scan of all rows instead of being read from the last one, so
    // a row added out of order cannot leave the vectors below too short for its index.
    unsigned top = 0;
    for (const SysText& t : sys_texts)
        top = t.code > top ? t.code : top;
    // The index runs from 0 to top, hence top + 1 entries, all empty at first. Codes 2 and 5 alone
    // would give six entries with 0, 1, 3 and 4 left empty; msgfile_build writes offset 0 for
    // those, and msgfile_lookup answers 317. With 473 as the highest code each table has 474
    // entries, or 3792 bytes, and the first text lies at 16 + 3792 = 3808.
    std::vector<std::optional<std::string>> texts(top + 1), helps(top + 1);
    // Each row lands at the index equal to its code, so the order of the rows has no effect on the
    // files. The assignments stay in bounds because top was taken from the same table.
    for (const SysText& t : sys_texts) {
        texts[t.code] = sys_stored(t.code, t.text);
        // The help text gets the same code and so the same prefix as its message: a program looks
        // up the explanation of message 2 as number 2 of the second file, and both begin with
        // "SYS0002: ".
        helps[t.code] = sys_stored(t.code, t.help);
    }
    // Adds a slash only where one is needed: "/m" becomes "/m/", and "/m/" stays as it is. An
    // empty host_dir stays empty, so the files go to the current directory; a slash added there
    // would send them to the root. The empty test has to come first, because back() must not be
    // called on an empty string.
    std::string dir = host_dir.empty() || host_dir.back() == '/' ? host_dir : host_dir + "/";
    // The && stops after a failure, so the help file is not attempted when the message file could
    // not be written, and err keeps the first reason. The two files are not replaced as one unit:
    // when only the second fails, the new message file is already in place beside the old help
    // file, or beside none. Calling the function again writes both afresh.
    return sys_write(dir + "OSO001.MSG", msgfile_build(texts), err) &&
           sys_write(dir + "OSO001H.MSG", msgfile_build(helps), err);
}
