#include "RealFft.h"

#include <fftw3.h>

#include <mutex>
#include <new>

namespace corvane
{
    namespace
    {
        // One lock shared by all RealFft objects, created on first use.
        std::mutex& plannerLock()
        {
            static std::mutex lock;
            return lock;
        }

        fftwf_complex* complexView (float* p) noexcept { return reinterpret_cast<fftwf_complex*> (p); }
    }

    FftBuffer::FftBuffer (int numFloats)
        : storage (fftwf_alloc_real ((size_t) numFloats))
    {
        if (storage == nullptr)
            throw std::bad_alloc();

        std::fill (storage.get(), storage.get() + numFloats, 0.0f);
    }

    void FftBuffer::Free::operator() (float* p) const noexcept
    {
        // Memory from fftwf_alloc_real must go back through FFTW's own free, not delete.
        fftwf_free (p);
    }

    RealFft::RealFft (int sizeToUse) : size (sizeToUse)
    {
        // Plans are made on buffers of the alignment every later buffer has; FFTW_ESTIMATE keeps them the
        // same from run to run, and FFTW_NO_SIMD from machine to machine: FFTW picks its SIMD kernels by
        // what the processor and the build offer, and they round differently (Linear renders differed by
        // up to 1.2e-7 between systems). The scalar kernels cost Linear about half as much again per frame.
        FftBuffer time (size), spectrum (size + 2);
        const std::lock_guard<std::mutex> lock (plannerLock());
        forwardPlan = fftwf_plan_dft_r2c_1d (size, time.data(), complexView (spectrum.data()), FFTW_ESTIMATE | FFTW_NO_SIMD);
        inversePlan = fftwf_plan_dft_c2r_1d (size, complexView (spectrum.data()), time.data(), FFTW_ESTIMATE | FFTW_NO_SIMD);

        if (forwardPlan == nullptr || inversePlan == nullptr)
            throw std::bad_alloc();
    }

    RealFft::~RealFft()
    {
        // Destroying plans touches the same shared planner state as making them, so it takes the
        // same lock.
        const std::lock_guard<std::mutex> lock (plannerLock());
        fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
        fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
    }

    void RealFft::forward (float* time, float* spectrum) const noexcept
    {
        // The plan was made for two separate arrays, so time and spectrum must not be the same
        // buffer.
        fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan), time, complexView (spectrum));
    }

    void RealFft::inverse (float* spectrum, float* time) const noexcept
    {
        fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan), complexView (spectrum), time);
    }
}
