#pragma once

#include <exception>
#include <string>
#include <utility>

namespace lullabrook {

// Numbers of the run-time errors that the layers raise. The program reports
// an untrapped error with its number and description, so the numbers stay
// stable from one release to the next.
namespace ErrorNumber {
inline constexpr int InvalidProcedureCall = 5;  // e.g. SetFocus on a hidden window
inline constexpr int Overflow = 6;              // a 16-bit result out of range
inline constexpr int SubscriptOutOfRange = 9;   // a control array or slot index
inline constexpr int DeviceUnavailable = 68;    // the sound device refused an operation
inline constexpr int FileNotFound = 53;         // a recording, cursor or picture is missing
inline constexpr int ObjectNotSet = 91;         // an empty sound-buffer slot; an unloaded control
inline constexpr int BadFileFormat = 321;       // a recording that cannot be used
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int InvalidPicture = 481;  // an icon, cursor or picture that cannot be read
}  // namespace ErrorNumber

// A run-time error: every failing operation of the forms runtime and of the
// sound device raises one. Unless a handler traps it, the runtime's error
// boundary reports it (message box and standard error) and ends the program.
class RuntimeError : public std::exception {
public:
    RuntimeError(int number, std::string description)
        : m_number(number), m_description(std::move(description)) {}

    [[nodiscard]] int number() const noexcept { return m_number; }
    [[nodiscard]] const std::string& description() const noexcept { return m_description; }
    [[nodiscard]] const char* what() const noexcept override { return m_description.c_str(); }

private:
    int m_number;
    std::string m_description;
};

}  // namespace lullabrook
