// The peer of octant_table --labels in ITK: every label's voxel count, centroid and principal
// moments by LabelImageToShapeLabelMapFilter, read included, on a given number of threads.
//
//     itk_label_shapes <label map .nii> <threads>
//
// Prints one line per label (value, voxels, centroid, principal moments), ascending by value,
// and on standard error the seconds from the start of the read to the last label.
#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkLabelImageToShapeLabelMapFilter.h>
#include <itkMultiThreaderBase.h>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv) {
  int threads = 0;
  if (argc != 3 || std::sscanf(argv[2], "%d", &threads) != 1 || threads < 1) {
    std::fprintf(stderr, "Usage: itk_label_shapes <label map .nii> <threads>\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  using LabelImage = itk::Image<unsigned short, 3>;
  itk::MultiThreaderBase::SetGlobalDefaultNumberOfThreads(threads);
  itk::MultiThreaderBase::SetGlobalMaximumNumberOfThreads(threads);
  auto reader = itk::ImageFileReader<LabelImage>::New();
  reader->SetFileName(argv[1]);
  using ShapeFilter = itk::LabelImageToShapeLabelMapFilter<LabelImage>;
  auto shapes = ShapeFilter::New();
  shapes->SetInput(reader->GetOutput());
  shapes->SetComputePerimeter(false); // octant_table has no perimeter either
  shapes->SetNumberOfWorkUnits(threads);
  try {
    shapes->Update();
  } catch (const itk::ExceptionObject &e) {
    std::fprintf(stderr, "itk_label_shapes: %s\n", e.GetDescription());
    return 1;
  }
  const auto *map = shapes->GetOutput();
  for (unsigned i = 0; i < map->GetNumberOfLabelObjects(); ++i) {
    const auto *label = map->GetNthLabelObject(i);
    const auto centroid = label->GetCentroid();
    const auto moments = label->GetPrincipalMoments();
    std::printf("%u %llu %.6f %.6f %.6f %.6f %.6f %.6f\n", unsigned(label->GetLabel()),
                static_cast<unsigned long long>(label->GetNumberOfPixels()), centroid[0],
                centroid[1], centroid[2], moments[0], moments[1], moments[2]);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "%.6f\n", seconds);
  return 0;
}
