#include "updater/payload.h"

// GMR_PAYLOAD_PROGRAM names the program file the build copied for embedding; the object is rebuilt when
// that file changes.
asm(".section .rodata.gmr_payload,\"a\"\n"
    ".balign 16\n"
    ".global gmr_payload_program_begin\n"
    ".hidden gmr_payload_program_begin\n"
    "gmr_payload_program_begin:\n"
    ".incbin \"" GMR_PAYLOAD_PROGRAM "\"\n"
    ".global gmr_payload_program_end\n"
    ".hidden gmr_payload_program_end\n"
    "gmr_payload_program_end:\n"
    ".previous\n");

extern "C" const char gmr_payload_program_begin[];
extern "C" const char gmr_payload_program_end[];

const TPayload &EmbeddedPayload()
{
    static const TMemPayload payload = [] {
        TMemPayload p;
        p.add(QString::fromLatin1(kProgramResource),
              QByteArray::fromRawData(gmr_payload_program_begin, gmr_payload_program_end - gmr_payload_program_begin));
        return p;
    }();
    return payload;
}
