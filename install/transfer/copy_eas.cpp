/*
 * Copying the extended attributes of a product program file
 * (copy_extended_attributes, copy.h). The names are enumerated in rounds
 * of EA_NAME_ROOM into a fixed table, so a file with any number of
 * attributes has them all copied without the table overflowing; each
 * value is read through a one-name GEA list into an FEA list and written
 * back from that same list with the flags cleared.
 */
#include "copy.h"

#include <cstring>

#include "memory.h"
#include "state.h"

namespace {

enum : unsigned {
    EA_ENUM_BUFFER = 60000, /* DENA1 entries of one round */
    EA_NAME_ROOM = 10,      /* names handled per round */
    EA_NAME_SIZE = 256,     /* one name and its NUL */
    EA_VALUE_ROOM = 64000,  /* value bytes asked for, besides the FEA list's own fields */
    EA_FEA_BUFFER = 255 + EA_VALUE_ROOM + 9,
};

/* The names of one round of the enumeration. */
struct EaNames {
    unsigned Count;
    BYTE Length[EA_NAME_ROOM];
    char Name[EA_NAME_ROOM][EA_NAME_SIZE];
};

/* Takes the names out of count packed DENA1 entries of buf. */
void ea_take_names(const BYTE* buf, ULONG count, EaNames* names) {
    names->Count = 0;
    ULONG at = 0;
    for (ULONG i = 0; i < count && i < EA_NAME_ROOM; i++) {
        if (at + 5 > EA_ENUM_BUFFER)
            break;
        BYTE len = buf[at + 1];
        if (at + 5 + len > EA_ENUM_BUFFER)
            break;
        names->Length[names->Count] = len;
        memcpy(names->Name[names->Count], buf + at + 4, len);
        names->Name[names->Count][len] = '\0';
        names->Count++;
        at += (ULONG)len + 5;
    }
}

/* Copies the value of one named attribute through fea (EA_FEA_BUFFER bytes). */
USHORT ea_copy_one(HFILE target, HFILE source, const char* name, BYTE len, BYTE* fea) {
    /* GEA list: its 32-bit length, the name's length byte, the name and a NUL. */
    BYTE gea[4 + 1 + EA_NAME_SIZE];
    ULONG gea_size = (ULONG)len + 6;
    memcpy(gea, &gea_size, 4);
    gea[4] = len;
    memcpy(gea + 5, name, len);
    gea[5 + len] = '\0';

    ULONG fea_size = (ULONG)len + EA_VALUE_ROOM + 8;
    memcpy(fea, &fea_size, 4);
    EAOP query = {(PGEALIST)gea, (PFEALIST)fea, 0};
    USHORT rc = DosQFileInfo(source, FIL_QUERYEASFROMLIST, &query, sizeof query);
    if (rc != NO_ERROR)
        return rc;

    /* The one FEA: flags, name length, value length, name, NUL, value. */
    BYTE got_len = fea[5];
    USHORT value_len = 0;
    memcpy(&value_len, fea + 6, 2);
    if (value_len == 0)
        return 0xFFFF;
    ULONG set_size = (ULONG)got_len + value_len + 9;
    if (set_size > fea_size)
        return ERROR_EA_LIST_INCONSISTENT;
    fea[4] = 0;
    memcpy(fea, &set_size, 4);
    EAOP set = {nullptr, (PFEALIST)fea, 0};
    return DosSetFileInfo(target, FIL_QUERYEASIZE, &set, sizeof set);
}

/* Copies one round's names; the first failure ends it. */
USHORT ea_copy_round(HFILE target, HFILE source, const EaNames* names, BYTE* fea) {
    for (unsigned i = 0; i < names->Count; i++) {
        USHORT rc = ea_copy_one(target, source, names->Name[i], names->Length[i], fea);
        if (rc != NO_ERROR)
            return rc;
    }
    return NO_ERROR;
}

} // namespace

/* Copies every extended attribute of the source file to the target file. */
USHORT copy_extended_attributes(HFILE target_handle, HFILE source_handle) {
    USHORT rc = 0;
    BYTE* list = (BYTE*)allocate(&rc, EA_ENUM_BUFFER);
    if (list == nullptr)
        return rc;
    BYTE* fea = (BYTE*)allocate(&rc, EA_FEA_BUFFER);
    if (fea == nullptr) {
        release(&list);
        return rc;
    }
    static EaNames names;
    ULONG next = 1;
    for (;;) {
        ULONG count = EA_NAME_ROOM;
        HFILE handle = source_handle;
        rc = DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &handle, next, list, EA_ENUM_BUFFER, &count,
                              ENUMEA_LEVEL_NO_VALUE, 0);
        if (rc != NO_ERROR || count == 0)
            break;
        ea_take_names(list, count, &names);
        if (names.Count == 0)
            break;
        rc = ea_copy_round(target_handle, source_handle, &names, fea);
        if (rc != NO_ERROR)
            break;
        next += names.Count;
    }
    release(&fea);
    release(&list);
    return rc;
}
