#pragma once
#include <chrono>
#include <functional>

// Asks done() every step until it holds or limit has passed; true when it held.
// Limits are generous: a sanitised build on a busy machine is slow.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step = std::chrono::milliseconds(10));
