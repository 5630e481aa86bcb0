/*
 * Keeps marked symbols visible to code outside the framework's shared library.
 */
#pragma once

#define US_Framework_EXPORT __attribute__((visibility("default")))
