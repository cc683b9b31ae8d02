struct Vertex {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
};

// The position's w is 1 on every vertex of the library's triangle.
[maxvertexcount(3)]
void main(triangle Vertex input[3], inout TriangleStream<Vertex> output) {
    if (input[0].position.w < 0.0) {
        for (uint i = 0; i < 3; ++i)
            output.Append(input[i]);
    }
}
