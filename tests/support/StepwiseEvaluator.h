#pragma once

#include "EvaluationResult.h"

#include <QString>

// Evaluates an expression the slow, literal way: one change per step, each
// step starting over from the left of the token list. Quadratic, so it is
// only the oracle that ExpressionEvaluator's results are checked against.
EvaluationResult evaluateStepwise(const QString &text);
