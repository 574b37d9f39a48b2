/*
 * Two independent lookups on an error number, one for its text and one for the event status bit it
 * sets. Neither keeps state or records anything.
 */
#include "scpi/errors.h"

namespace scpi {

const char* ErrorText(int code) {
    switch (code) {
    case kNoError: return "No error";
    case kCommandError: return "Command error";
    case kInvalidCharacter: return "Invalid character";
    case kSyntaxError: return "Syntax error";
    case kInvalidSeparator: return "Invalid separator";
    case kDataTypeError: return "Data type error";
    case kParameterNotAllowed: return "Parameter not allowed";
    case kMissingParameter: return "Missing parameter";
    case kHeaderSeparatorError: return "Header separator error";
    case kProgramMnemonicTooLong: return "Program mnemonic too long";
    case kUndefinedHeader: return "Undefined header";
    case kNumericDataError: return "Numeric data error";
    case kInvalidCharacterInNumber: return "Invalid character in number";
    case kSuffixError: return "Suffix error";
    case kInvalidSuffix: return "Invalid suffix";
    case kSuffixNotAllowed: return "Suffix not allowed";
    case kCharacterDataError: return "Character data error";
    case kIllegalParameterValue: return "Illegal parameter value";
    case kExecutionError: return "Execution error";
    case kSettingsConflict: return "Settings conflict";
    case kDataOutOfRange: return "Data out of range";
    case kTooMuchData: return "Too much data";
    case kHardwareError: return "Hardware error";
    case kHardwareMissing: return "Hardware missing";
    case kSelfTestFailed: return "Self-test failed";
    case kQueueOverflow: return "Queue overflow";
    // Unlisted numbers get a general text, not null, so the result can be used as a string
    // directly. The texts are literals and need no freeing.
    default: return "Error";
    }
}

int EventBitOf(int code) {
    // Each class includes its round number and stops before the next: -113 gives 32, -200 gives 16
    // and -350 gives 8. Zero, positive numbers and anything from -500 down set no bit.
    if (code <= -100 && code > -200) return 1 << 5;
    if (code <= -200 && code > -300) return 1 << 4;
    if (code <= -300 && code > -400) return 1 << 3;
    if (code <= -400 && code > -500) return 1 << 2;
    return 0;
}

}  // namespace scpi
