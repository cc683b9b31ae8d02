// A patch of the library's three vertices, passed through untessellated.
struct Vertex {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

struct Factors {
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

Factors factors(InputPatch<Vertex, 3> patch) {
    Factors f;
    f.edges[0] = 1.0;
    f.edges[1] = 1.0;
    f.edges[2] = 1.0;
    f.inside = 1.0;
    return f;
}

[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("factors")]
Vertex main(InputPatch<Vertex, 3> patch, uint id : SV_OutputControlPointID) {
    return patch[id];
}
