// Every vertex lands outside the viewport, so a draw that ran through it
// covers nothing; with a triangle list the draw is not valid at all.
struct Vertex {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

struct Factors {
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

[domain("tri")]
Vertex main(Factors f, float3 at : SV_DomainLocation, const OutputPatch<Vertex, 3> patch) {
    Vertex v;
    v.position = float4(3.0, 3.0, 0.0, 1.0);
    v.uv = patch[0].uv * at.x + patch[1].uv * at.y + patch[2].uv * at.z;
    return v;
}
