#pragma once

#include <QString>

// The outcome of one expression evaluation.
struct EvaluationResult
{
    enum Status { Success = 0, InvalidNumber = 1, SyntaxError = 2 };

    int status = SyntaxError;
    QString text; // the formatted result on success, empty otherwise
};
