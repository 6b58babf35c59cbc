/*
 * Holds the single definition of each variable the viewer's routines share, all starting out null,
 * zero or empty.
 */
#include "state/viewer_state.h"

TReadStream *CurrentFile = nullptr;
std::string FilePath;
std::string WorkText;
std::string FolderPath;
std::string LastDrive;
ShortText UnicodeCodes[kCodeTableRows];
ShortText SjisCodes[kCodeTableRows];
std::string HexDigit;
std::string HexCode;
int DriveProbe = 0;
int ViewShown = 0;
int DocDone = 0;
int TableIndex = 0;
int RtfPos = 0;
unsigned char DocBuffer[kDocBufferBytes] = {};
// The unit 0x3042 is passed to ConvertCodeUnit as 0x30 here and 0x42 in CodeLow.
unsigned char CodeHigh = 0;
unsigned char CodeLow = 0;
unsigned char Nibble = 0;
TForm1 *Form1 = nullptr;
