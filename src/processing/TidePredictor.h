#pragma once
// Astronomical tide from harmonic constituents: node factors and equilibrium arguments after
// Schureman's manual, the built-in tables of basic and compound constituents, and the level sum.
#include <cstddef>
#include <cstdint>
#include <vector>

class CTideConstituent {
public:
    virtual ~CTideConstituent() = default;

    char name[32] = {};       // compared byte for byte with the station's constituent names
    int32_t formula = 0;      // node-factor formula of a basic constituent, 0 for compound ones
    int32_t kind = 1;         // 1 basic, 2 compound
    double speed = 0.0;       // radians per second
    double phase = 0.0;       // g, radians
    double amplitude = 0.0;   // H; 0: the station does not use the constituent
    double equilibrium = 0.0; // V0+u last computed
    double nodeFactor = 0.0;  // f last computed
    double u[6] = {};         // weights of xi, nu, nu', 2nu'', Q, R
    double v[6] = {};         // weights of T, s, h, p, p1 and a constant in degrees
    int32_t multipliers[14] = {};
};

class CTideConstituents {
public:
    CTideConstituents() = default;
    CTideConstituents(const CTideConstituents&) = delete;
    CTideConstituents& operator=(const CTideConstituents&) = delete;
    virtual ~CTideConstituents() { RemoveAll(); }

    // Appends the 33 basic and then the 126 compound constituents of the built-in tables.
    int LoadTables();
    CTideConstituent* FindByName(const char* name) const;
    void Add(CTideConstituent* c)
    {
        if (c)
            m_items.push_back(c);
    }
    void RemoveAll();
    CTideConstituent* GetFirst();
    CTideConstituent* GetNext();
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<CTideConstituent*> m_items;
    size_t m_cursor = 0;
};

class CTidePredictor {
public:
    CTidePredictor();
    virtual ~CTidePredictor() = default;

    // Seconds since 1970 of 1 January 00:00 UTC of a year 0..4001; -1 for any other year.
    static int64_t GetYearStart(int year);
    // Calendar year (UTC) of seconds since 1970.
    static int GetYear(int64_t t);
    double GetNodeAngle(double N) const;
    double GetNodeFactorFormula(int code, double I, double P, double nu) const;
    double GetNodeFactor(CTideConstituent* c, int year) const;
    // V0+u in degrees, 0 <= V0+u < 360.
    double GetEquilibriumArgument(CTideConstituent* c, int year) const;
    // Level at t (seconds since 1970, UTC) with a time-zone offset in hours; units of the amplitudes.
    double GetLevel(CTideConstituents* list, int64_t t, double hours) const;
    // The same level in metres for a station whose amplitudes are in the linear unit 'unitCode'
    // (EPSG code: 9001 metres, 9002 feet, ...); NaN for a code that is no known length. Every
    // prediction of a station goes through here before a datum in metres is added to it.
    double GetLevelMetres(CTideConstituents* list, int64_t t, double hours, int32_t unitCode) const;

    // The angles of a year, all in degrees: A = (T, s, h, p, p1, 1) at the year start, U = (xi, nu,
    // nu', 2nu'', Q, R), and N, I, P, nu at mid-year.
    struct SArguments {
        double A[6];
        double U[6];
        double N, I, P, nu;
    };
    SArguments GetArguments(int year) const;

    double obliquity;   // omega, radians
    double inclination; // i, radians

private:
    // The arguments of the last year asked for: a level sum needs them for every constituent.
    const SArguments& ArgumentsOf(int year) const;
    mutable SArguments m_cached{};
    mutable int m_cachedYear = -1;
    mutable double m_cachedObliquity = 0.0, m_cachedInclination = 0.0;
};
