// The UCS-4BE private state as code that reads UCS-4BE characters without calling the
// reader (a pair's shortcut) must keep it. Internal to the module.
#ifndef ENCODINGS_UCS4BE_STATE_H
#define ENCODINGS_UCS4BE_STATE_H

// What reading a whole character (at inbuf) does to the source-side private block: the byte
// order is settled unless it already is. udata may be null.
void ucs4be_note_read(void *udata, const unsigned char *inbuf);

#endif
