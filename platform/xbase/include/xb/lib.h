// The runtime's built-in function library: registration and the services
// that other layers (the script runner, the program's start-up) call directly.
//
// Modules, each a source file ending with its table:
//   lib_text.cpp      Str StrZero Val Transform SubStr Left Right At RAt Len
//                     Upper Lower Trim RTrim LTrim AllTrim PadR PadL PadC Space
//                     Replicate Chr Asc Stuff StrTran IsDigit IsAlpha IsUpper
//                     IsLower Descend Bin2I Bin2W Bin2L I2Bin L2Bin Soundex
//   lib_memo.cpp      HardCR MemoTran MLCount MemoLine MLPos
//   lib_number.cpp    Round Int Abs Max Min Mod Sqrt Exp Log
//   lib_datetime.cpp  Date CToD DToC DToS SToD Year Month Day DoW CMonth CDoW
//                     Seconds Time
//   lib_array.cpp     Array AAdd ASize AFill AScan ASort ADel AIns ACopy AClone
//                     AEval ATail ValType Empty Eval MemVarBlock
//   lib_settings.cpp  Set SetCentury __SetCentury QOut QQOut, and the classic
//                     _SET_* constants as program-wide variables
//   lib_file.cpp      File FErase FRename FOpen FCreate FRead FReadStr FWrite
//                     FSeek FClose FError MemoRead MemoWrit Directory
//   lib_workarea.cpp  DbUseArea NetErr Select DbSelectArea Alias Used
//                     DbCloseArea DbCloseAll DbCommit DbCommitAll RecNo
//                     RecCount LastRec Eof Bof Found Deleted DbGoTop DbGoBottom
//                     DbGoto DbSkip DbSeek DbAppend DbDelete DbRecall __DbPack
//                     __DbZap __DbApp DbStruct DbCreate FieldPos FieldName
//                     FCount FieldGet FieldPut RLock FLock DbUnlock DbUnlockAll
//                     OrdCondSet OrdCreate OrdListAdd OrdListClear OrdListRebuild
//                     DbReindex OrdSetFocus
//                     IndexOrd OrdKey OrdName OrdKeyNo OrdKeyCount OrdKeyVal
//                     OrdScope DbSetFilter DbClearFilter DbFilter DbSetRelation
//                     DbClearRelation DbEval AFields FieldBlock FieldWBlock Dbf
//                     IndexKey RecSize LUpdate Header; they need a DbfAreas installed in
//                     the runtime (xb/lib_areas.h)
// Their plain C++ cores: xb/lib_format.h (rounding, Str, Val, Transform,
// Windows-1252 case) and xb/lib_date.h (calendar and date texts).
#pragma once

#include <string>
#include <string_view>

#include "xb/value.h"

namespace xb {

class Runtime;
class FunctionRegistry;

// Registers every module's functions and creates the _SET_* constants.
void registerLibrary(Runtime& rt);

void registerTextFunctions(FunctionRegistry& r);
void registerMemoFunctions(FunctionRegistry& r);
void registerNumberFunctions(FunctionRegistry& r);
void registerDateFunctions(FunctionRegistry& r);
void registerArrayFunctions(FunctionRegistry& r);
void registerSettingFunctions(FunctionRegistry& r);
void registerFileFunctions(FunctionRegistry& r);
void registerWorkAreaFunctions(FunctionRegistry& r);
// Marks the side-effect-free functions that expressions read from files may
// call (lib_pure.cpp); after every registration, since registering a name
// again drops its mark.
void markPureFunctions(FunctionRegistry& r);

namespace lib {

// The text a value shows in line output and in the runner's value box:
// texts as they are, numbers as Str() with one argument, dates as DToC under
// the settings, logicals ".T."/".F.", NIL "NIL", arrays, blocks and objects "".
std::string textForm(Runtime& rt, const Value& v);

// Line output to every output that is on (console, printer, alternate file):
// QOut starts a new line (CR LF) first, QQOut does not.
void lineOut(Runtime& rt, std::string_view text);
void lineOutSameLine(Runtime& rt, std::string_view text);
// Closes the alternate and printer files (the program's end).
void closeOutputs(Runtime& rt);
// Set(_SET_ALTFILE / _SET_PRINTFILE, name, additive) for C++ callers: ""
// closes; false when the file could not be created (after the error
// handler's answer).
bool setAlternateFile(Runtime& rt, const std::string& name, bool additive = false);
bool setPrinterFile(Runtime& rt, const std::string& name, bool additive = false);

// NetErr(): set when an open or append was refused by another user and the
// error handler defaulted; the program's handler may also set it.
bool netErr(Runtime& rt);
void setNetErr(Runtime& rt, bool on);

}  // namespace lib
}  // namespace xb
