// Sentences for messages: printf-style text into a string of any length.
#pragma once

#include <cstdarg>
#include <string>

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string PrintedList(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
