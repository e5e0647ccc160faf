/*
 * Interpolates two tables by latitude: kX gives the length of the parallel, kY its distance from
 * the equator. Forward picks the 5-degree interval and evaluates both cubics. Inverse searches kY
 * for the interval holding y, solves its cubic for the latitude, then divides x by the parallel's
 * length there. The tables cover the northern half; the south is mirrored by sign.
 */
#include "geodesy/ProjectionRobinson.h"

namespace {

// One table interval: c0 is the value at its lower node and d the degrees past that node, so
// radians must be converted before At or Slope.
struct Cubic {
    double c0, c1, c2, c3;
    double At(double d) const { return c0 + d * (c1 + d * (c2 + d * c3)); }
    double Slope(double d) const { return c1 + d * (2.0 * c2 + 3.0 * c3 * d); }
};

// Length of the parallel (X) and distance from the equator (Y) at 0, 5, ... 90 degrees.
constexpr Cubic kX[19] = {
    {1.0, -5.67239e-12, -7.15511e-05, 3.11028e-06},      {0.9986, -0.000482241, -2.4897e-05, -1.33094e-06},
    {0.9954, -0.000831031, -4.4861e-05, -9.86588e-07},   {0.99, -0.00135363, -5.96598e-05, 3.67749e-06},
    {0.9822, -0.00167442, -4.4975e-06, -5.72394e-06},    {0.973, -0.00214869, -9.03565e-05, 1.88767e-08},
    {0.96, -0.00305084, -9.00732e-05, 1.64869e-06},      {0.9427, -0.00382792, -6.53428e-05, -2.61493e-06},
    {0.9216, -0.00467747, -0.000104566, 4.8122e-06},     {0.8962, -0.00536222, -3.23834e-05, -5.43445e-06},
    {0.8679, -0.00609364, -0.0001139, 3.32521e-06},      {0.835, -0.00698325, -6.40219e-05, 9.34582e-07},
    {0.7986, -0.00755337, -5.00038e-05, 9.35532e-07},    {0.7597, -0.00798325, -3.59716e-05, -2.27604e-06},
    {0.7186, -0.00851366, -7.0112e-05, -8.63072e-06},    {0.6732, -0.00986209, -0.000199572, 1.91978e-05},
    {0.6213, -0.010418, 8.83948e-05, 6.24031e-06},       {0.5722, -0.00906601, 0.000181999, 6.24033e-06},
    {0.5322, 0.0, 0.0, 0.0},
};
// The c0 column must keep rising from 0 to 1, since the interval search in Inverse relies on that
// order.
constexpr Cubic kY[19] = {
    {0.0, 0.0124, 3.72529e-10, 1.15484e-09},            {0.062, 0.0124001, 1.76951e-08, -5.92321e-09},
    {0.124, 0.0123998, -7.09668e-08, 2.25753e-08},      {0.186, 0.0124008, 2.66917e-07, -8.44523e-08},
    {0.248, 0.0123971, -9.99682e-07, 3.15569e-07},      {0.31, 0.0124108, 3.73349e-06, -1.1779e-06},
    {0.372, 0.0123598, -1.3935e-05, 4.39588e-06},       {0.434, 0.0125501, 5.20034e-05, -1.00051e-05},
    {0.4968, 0.0123198, -9.80735e-05, 9.22397e-06},     {0.5571, 0.0120308, 4.02857e-05, -5.2901e-06},
    {0.6176, 0.0120369, -3.90662e-05, 7.36117e-07},     {0.6769, 0.0117015, -2.80246e-05, -8.54283e-07},
    {0.7346, 0.0113572, -4.08389e-05, -5.18524e-07},    {0.7903, 0.0109099, -4.86169e-05, -1.0718e-06},
    {0.8435, 0.0103433, -6.46934e-05, 5.36384e-09},     {0.8936, 0.00969679, -6.46129e-05, -8.54894e-06},
    {0.9394, 0.00840949, -0.000192847, -4.21023e-06},   {0.9761, 0.00616525, -0.000256001, -4.21021e-06},
    {1.0, 0.0, 0.0, 0.0},
};

constexpr double kFx = 0.8487;
constexpr double kFy = 1.3523;

} // namespace

void CProjectionRobinson::Init(const CCoordSys& record)
{
    InitSphere(record);
}

void CProjectionRobinson::Forward()
{
    if (!ForwardDomain())
        return;
    const double phi = std::min(std::fabs(latitude), kHalfPi);
    // The node at or below the latitude; the pole itself uses the last node.
    const int i = std::min(static_cast<int>(phi * 11.459155902616464), 18);
    // Latitude 47 degrees gives i = 9 and d = 2, hence a kY value of about 0.5571 + 0.0242 =
    // 0.5813.
    const double d = RadToDeg(phi - i * 0.08726646259971647);
    x = falseEasting + kFx * a * kX[i].At(d) * DeltaLambda();
    const double n = kFy * a * kY[i].At(d);
    y = falseNorthing + (latitude < 0.0 ? -n : n);
}

void CProjectionRobinson::Inverse()
{
    if (!InverseDomain())
        return;
    const double v = (y - falseNorthing) / a, u = (x - falseEasting) / a;
    const double b = std::fabs(v / kFy);
    const double L = u / kFx;
    if (b >= 1.0) {
        latitude = v < 0.0 ? -kHalfPi : kHalfPi;
        longitude = centralMeridian + L / 0.5322;
        FinishInverse();
        return;
    }
    // First guess as if the nodes were evenly spaced, corrected by the loops: b = 0.5813 gives 10,
    // but node 10 starts at 0.6176, so i drops to 9.
    int i = static_cast<int>(18.0 * b);
    while (i > 0 && kY[i].c0 > b)
        --i;
    // Stopping at 17 keeps node i + 1 inside the table.
    while (i < 17 && kY[i + 1].c0 <= b)
        ++i;
    // Linear start in degrees past the node: about 2.0 for b = 0.5813, which leads back to
    // latitude 47.
    double t = 5.0 * (b - kY[i].c0) / (kY[i + 1].c0 - kY[i].c0);
    const Cubic& yi = kY[i];
    Newton(t, [&](double d) { return (yi.At(d) - b) / yi.Slope(d); }, std::nextafter(1e-10, 0.0), 100);
    const double phi = DegToRad(5.0 * i + t);
    latitude = v < 0.0 ? -phi : phi;
    longitude = centralMeridian + L / kX[i].At(t);
    FinishInverse();
}
