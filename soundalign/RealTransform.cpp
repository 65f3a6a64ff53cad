#include "RealTransform.h"

#include <new>

RealTransform::RealTransform(int points, Direction direction) : direction_(direction) {
    const float scale = 1.0f;
    AVTXContext* raw = nullptr;
    if (av_tx_init(&raw, &run_, AV_TX_FLOAT_RDFT, direction == Direction::Inverse ? 1 : 0, points,
                   &scale, 0) < 0)
        throw std::bad_alloc();
    context_.reset(raw);
}

void RealTransform::operator()(void* out, void* in) {
    // The stride is the size of one value of the array that is not the flat real one.
    run_(context_.get(), out, in,
         direction_ == Direction::Forward ? sizeof(float) : sizeof(AVComplexFloat));
}
