#pragma once

#include <memory>

namespace corvane
{
    // Float storage aligned as FFTW's vector kernels expect; every buffer a RealFft touches comes from here.
    class FftBuffer
    {
    public:
        FftBuffer() = default;
        explicit FftBuffer (int numFloats);

        float* data() const noexcept { return storage.get(); }

    private:
        struct Free
        {
            void operator() (float* p) const noexcept;
        };

        std::unique_ptr<float, Free> storage;
    };

    // A real FFT of one size through FFTW's single-precision library. Planning is not thread-safe in
    // FFTW, so plans are made under one lock, at construction; the transforms then run on any thread
    // without allocating. Spectra are size / 2 + 1 interleaved complex values.
    class RealFft
    {
    public:
        explicit RealFft (int size);
        ~RealFft();

        int getSize() const noexcept { return size; }

        void forward (float* time, float* spectrum) const noexcept;

        // Unnormalised: the result is size times the signal. Overwrites the spectrum.
        void inverse (float* spectrum, float* time) const noexcept;

    private:
        int size;
        void* forwardPlan = nullptr;
        void* inversePlan = nullptr;
    };
}
